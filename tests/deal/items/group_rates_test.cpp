// Pass-through rates of groups: a group's own rate, group 0's for a group without one, the
// principal-only band, and the rates that cannot be given yet.
#include "deal/items/group_rates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/item_model.h"

using ::testing::HasSubstr;

namespace {

struct RateDeal : ItemModel {
  RateDeal() {
    add_group(0);
    add_group(1);
    add_group(2);
  }
  void give(int32_t no, double rate) {
    groups[static_cast<size_t>(no)].gp_pass_thru_kind = 1;
    groups[static_cast<size_t>(no)].gp_pass_thru_rate = rate;
  }
  double rate(int32_t no, int32_t type) {
    double r = -99;
    last_jump = land([&] { r = cm_pass_thru_rate(&deal, no, type, "RATE: not yet defined"); });
    return r;
  }
  int last_jump = 0;
};

TEST(GroupRates, PassThruRates) {
  RateDeal d;
  d.give(0, 5.5);
  d.give(2, 6.0);
  EXPECT_EQ(d.rate(2, 0), 6.0) << "the group's own";
  EXPECT_EQ(d.rate(1, 0), 5.5) << "group 0's for a group without one";
  EXPECT_EQ(d.rate(1, -1), 0.0) << "principal only";
  EXPECT_EQ(d.last_jump, 0);
  d.give(2, -1.0);
  d.rate(2, 0);
  EXPECT_NE(d.last_jump, 0);
  EXPECT_THAT(d.msg(), HasSubstr("RATE: not yet defined (2)"));
}

TEST(GroupRates, RatesNotGivenAreNotSupportedYet) {
  RateDeal d;
  for (int32_t type : {0, -2, 1}) {
    d.rate(1, type);
    EXPECT_NE(d.last_jump, 0) << type;
    EXPECT_THAT(d.msg(), HasSubstr("cm_pass_thru_rate is not supported yet")) << type;
  }
  d.rate(7, 0);
  EXPECT_NE(d.last_jump, 0) << "no group 7";
}

} // namespace
