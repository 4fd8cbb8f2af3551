// The reinvestment days of a pool line: the signed byte's range, refused beyond it.
#include "parser/collateral/reinv_days.h"

#include <gtest/gtest.h>

#include "parser/collateral/keyword_line_fixture.h"
#include "support/taking_trap.h"

namespace {

TEST(ReinvDays, RangeOfTheByte) {
  struct Case {
    int32_t days;
    int8_t stored; // the field starts at 5
    bool refused;
  } cases[] = {
      {0, 0, false},     {127, 127, false}, {-128, -128, false},
      {128, 5, true},    {-129, 5, true},   {300, 5, true},
  };
  for (const Case &c : cases) {
    KeywordLine l("");
    l.pip->pi_reinv_days = 5;
    TakingTrap trap(&l.deal);
    cm_set_pi_reinv_days(&l.deal, l.pip, c.days);
    EXPECT_EQ(l.pip->pi_reinv_days, c.stored) << c.days;
    EXPECT_EQ(trap.took("For deal TESTDEAL loan P1 REINV_DAYS " + std::to_string(c.days) +
                        " is outside -128 to 127"),
              c.refused)
        << c.days;
  }
}

} // namespace
