// Totals of the four non-supported interest shortfall kinds.
#include "payment/rules/nsint_totals.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Mode 0 takes d as the new total and mode 1 as a change to the present one; the return value is
// the resulting total either way. Amounts keep their shares, so a zero amount stays zero while
// there is a total to share out.
TEST(NsintTotals, SetTotalByModeAndShare) {
  struct Case {
    std::array<double, 4> before;
    double d;
    int32_t mode;
    std::array<double, 4> after;
    double result;
    const char *why;
  } cases[] = {
      {{0, 0, 0, 0}, 30, 1, {30, 0, 0, 0}, 30, "nothing yet: the change goes to the first"},
      {{10, 20, 0, 10}, 20, 0, {5, 10, 0, 5}, 20, "new total 20 halves every amount"},
      {{10, 20, 0, 10}, 20, 1, {15, 30, 0, 15}, 60, "a change of +20 on 40 is x 1.5"},
      {{0.00001, 0, 0, 0}, 5, 0, {5, 0, 0, 0}, 5, "a sum within 5e-5 counts as nothing"},
  };
  for (const Case &c : cases) {
    std::array<double, 4> v = c.before;
    EXPECT_DOUBLE_EQ(cm_set_nsints_total(nullptr, v.data(), c.d, c.mode), c.result) << c.why;
    for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(v[i], c.after[i]) << c.why << " " << i;
  }
}

TEST(NsintTotals, BlockQuadrupleAndAccumulatedKinds) {
  block b;
  b.blk_cur_nsints[2] = 99; // stale from an earlier period
  EXPECT_EQ(cm_blk_nsints_total(nullptr, &b), 0) << "not held this period";
  // The 12 is added to a total that counts as 0. Marking the block as holding amounts must clear
  // the old 99 first, or it would come back into the total.
  EXPECT_EQ(cm_set_blk_nsints_total(nullptr, &b, 12, 1), 12);
  EXPECT_EQ(b.blk_has_cur_nsints, 1);
  EXPECT_EQ(b.blk_cur_nsints[0], 12);
  EXPECT_EQ(b.blk_cur_nsints[2], 0) << "zeroed when first marked";
  EXPECT_EQ(cm_blk_nsints_total(nullptr, &b), 12);
  EXPECT_EQ(cm_nsints_total(nullptr, nullptr), 0);

  // Only indexes 5 to 8 count, 5 + 6 + 7 + 8 = 26; the ones and hundreds on both sides would show
  // a range that is off by one.
  double shortfalls[CMO_N_SHORTFALL_KINDS] = {1, 1, 1, 1, 1, 5, 6, 7, 8, 100, 100, 100};
  EXPECT_EQ(cm_blk_nsints_accum_total(nullptr, shortfalls), 26);
  EXPECT_EQ(cm_blk_nsints_accum_total(nullptr, nullptr), 0);
}

} // namespace
