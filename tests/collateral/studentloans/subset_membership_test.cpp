// Saving and restoring a pool's subset-group membership around a transfer cohort: the cohort's
// flags and evaluation period come back as saved, an unevaluated save restores only the period,
// and a pool without a list saves -1.
#include <gtest/gtest.h>

#include <vector>

#include "collateral/studentloans/subset_membership.h"
#include "deal/items/pools.h"

namespace {

TEST(StudentLoanSubsetMembership, SaveAndRestore) {
  int16_t groupnos[] = {4, 11, 12, 13};
  int8_t codes[] = {0, 1, 2, 3};
  pi_subset_list list{3, groupnos, codes};
  int16_t period = 0;
  std::vector<uint8_t> flags(2); // shorter than the list: it grows to hold it
  cm_save_subsetg_belong(nullptr, nullptr, &list, &period, flags);
  EXPECT_EQ(period, 4);
  EXPECT_EQ(flags, (std::vector<uint8_t>{0, 1, 2, 3}));
  // Another cohort evaluates the list for period 5; the saved one comes back.
  groupnos[0] = 5;
  codes[1] = 0;
  codes[3] = 1;
  cm_restore_subsetg_belong(nullptr, nullptr, &list, &period, flags);
  EXPECT_EQ(groupnos[0], 4);
  EXPECT_EQ(std::vector<int8_t>(codes, codes + 4), (std::vector<int8_t>{0, 1, 2, 3}));
  // A save that found no evaluated list puts back the -1 and leaves the flags.
  const int16_t none = -1;
  cm_restore_subsetg_belong(nullptr, nullptr, &list, &none, flags);
  EXPECT_EQ(groupnos[0], -1);
  codes[2] = 0;
  cm_restore_subsetg_belong(nullptr, nullptr, &list, &none, flags);
  EXPECT_EQ(codes[2], 0);
  cm_save_subsetg_belong(nullptr, nullptr, nullptr, &period, flags);
  EXPECT_EQ(period, -1) << "no list";
}

} // namespace
