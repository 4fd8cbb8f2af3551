// Pass-through rates of groups: a group's own rate, group 0's for a group without one, the
// principal-only band, undefined rates and the rates of groups with rate bands.
#include "deal/items/group_rates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "deal/items/item_model.h"
#include "deal/record/deal_alloc.h"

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

// A rate the statements do not define reports the caller's message with the group number.
TEST(GroupRates, UndefinedRatesReportTheMessage) {
  RateDeal d;
  for (int32_t type : {0, -2, 1}) {
    d.rate(1, type);
    EXPECT_NE(d.last_jump, 0) << type;
    EXPECT_THAT(d.msg(), HasSubstr("RATE: not yet defined (1)")) << type;
  }
  d.groups[1].gp_xrs_io_rate = 0.75;
  EXPECT_EQ(d.rate(1, -2), 0.75) << "the XRS interest-only rate of the statement";
  d.rate(7, 0);
  EXPECT_NE(d.last_jump, 0) << "no group 7";
}

// An ordinary group with rate bands answers from its bands: type 0 band index 1, -2 index 2,
// -1 index 0, type t index t - 1; a band it does not have is fatal. A strip group (not
// ordinary) and the -999 mark of bands asked for keep the statement's rates.
TEST(GroupRates, BandRates) {
  RateDeal d;
  d.give(2, 6.0);
  group &g = d.groups[2];
  g.gp_vxrs = cmo_alloc_vector<xrs_band *>(&d.deal, CMO_GP_XRS_SLOTS);
  const double rates[] = {4.0, 5.0, 6.5};
  for (int32_t i = 0; i < 3; ++i) {
    g.gp_vxrs[i] = cmo_alloc_record<xrs_band>(&d.deal);
    g.gp_vxrs[i]->xrs_rate = rates[i];
  }
  g.gp_nxrs = 3;
  struct Case {
    int32_t type;
    double want;
  } cases[] = {{0, 5.0}, {-2, 6.5}, {-1, 4.0}, {1, 4.0}, {3, 6.5}};
  for (const Case &c : cases) EXPECT_EQ(d.rate(2, c.type), c.want) << c.type;
  d.rate(2, 4);
  EXPECT_NE(d.last_jump, 0);
  EXPECT_THAT(d.msg(), HasSubstr("CM_PASS_THRU_RATE: bad XRS_type (4)"));
  g.gp_nxrs = -999;
  EXPECT_EQ(d.rate(2, 0), 6.0) << "bands asked for, none made";
  g.gp_nxrs = 3;
  g.gp_kind = CMO_GROUP_XRS;
  EXPECT_EQ(d.rate(2, 0), 6.0) << "a strip group";
}

} // namespace
