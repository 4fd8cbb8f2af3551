// The penalty-type summary of a schedule from a start period on, worked by hand.
#include <gtest/gtest.h>

#include <vector>

#include "collateral/clustering/penalty_keys.h"

namespace {

// The expected value is the OR of the type bits met from the start period on, plus 0x200 when
// free_from is 0 and 0x400 when the type changes before the last period. So L, P, P, P from period
// 1 gives L | P | 0x400.
TEST(PenaltyTypeSummary, OrsTheTypesAndMarksMixedSchedulesAndOpenEnds) {
  const int32_t L = CMO_YM_LOCKOUT, P = CMO_YM_PCT, Y = CMO_YM_YM;
  struct Case {
    std::vector<int32_t> types; // periods 0 to n (period 0 repeats period 1)
    int32_t free_from;
    int32_t start;
    int32_t expected;
    const char *why;
  } cases[] = {
      {{P, P, P, P}, 4, 1, P, "one type, ending"},
      {{P, P, P, P}, 0, 1, P | 0x200, "one type, no end"},
      {{L, L, P, P, P}, 5, 1, L | P | 0x400, "lock-out then percentages"},
      {{L, L, P, P, P}, 5, 2, P, "from period 2 only percentages"},
      {{P, P, P, P, Y}, 5, 1, P | Y, "a new type in the last period is not mixed"},
      {{P, P, 0, 0, 0}, 2, 1, P, "free periods are no new type"},
      {{Y, Y}, 2, 5, Y, "a one-period schedule reads its period 1"},
      {{P, P, P}, 3, 9, 0, "a start beyond the schedule"},
      {{P, P, P}, 0, 9, 0x200, "a start beyond a schedule without end"},
  };
  for (const Case &c : cases) {
    std::vector<int32_t> types = c.types;
    ymp ym{};
    // Entry 0 is period 0, so the period count is one less than the size: {Y, Y} is one period.
    ym.ym_n = static_cast<int32_t>(types.size()) - 1;
    ym.ym_flags = types.data();
    ym.free_from = c.free_from;
    EXPECT_EQ(ym_vecttype(&ym, c.start), c.expected) << c.why;
  }
  // Without periods even a zero free_from adds no 0x200.
  ymp empty{};
  EXPECT_EQ(ym_vecttype(&empty, 1), 0);
}

} // namespace
