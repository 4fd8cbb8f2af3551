// Excess-servicing bands: the PASS_THRU_RATE record, band order and count, default strips with
// their band pseudo groups, the middle groups and the tree check.
#include "parser/validation/xrs_bands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/ocmo.h"
#include "deal/items/group_record.h"
#include "parser/lexer/keywords.h"
#include "parser/tranches/tranche_fixture.h"
#include "parser/validation/xrs_mid_groups.h"
#include "support/taking_trap.h"

namespace {

std::vector<double> rates(const group *g) {
  std::vector<double> out;
  for (int32_t i = 0; i < g->gp_nxrs; ++i) out.push_back(g->gp_vxrs[i]->xrs_rate);
  return out;
}

// A deal with group 0 and the groups the test adds; PASS_THRU_RATE records are read by their
// handler.
struct XrsDeal : TrancheDeal {
  explicit XrsDeal(int32_t level = 0) : TrancheDeal(level) {
    deal.deal_category = CMO_CATEGORY_WL; // strip groups are subset groups: whole-loan deals
    add_group(0);
  }
  int passthru(const char *text) {
    set(text);
    return land([&] { cm_pars_passthru(&deal, CMO_RT_PASS_THRU_RATE); });
  }
  group *g(int32_t no) { return deal.v_groups[no]; }
};

TEST(XrsBands, PassThruRateRecords) {
  struct Case {
    const char *text;
    int32_t groupno;
    uint8_t single;           // the group keeps a single pass-through rate
    double pass_thru;
    int32_t count;            // band count (-999: default strips asked for)
    std::vector<double> bands;
    double io_rate, coll_strip;
    uint8_t flags;            // the deal's XRS flags
    const char *rest;         // text left unread
    const char *why;
  } cases[] = {
      {"6.5", 0, 1, 6.5, 0, {}, 0, 0, 0, "", "a single rate waits for default strips"},
      {"GROUP 1 6.0 6.5 7.0", 1, 0, 0.0, 3, {6.0, 6.5, 7.0}, 0, 0, CMO_XRS_HAS_BANDS, "",
       "several rates make one band each"},
      {"GROUP 2 6.5 XRS_IO_RATE 8.0", 2, 1, 6.5, -999, {}, 8.0, 0, CMO_XRS_DEFAULTS_ASKED, "",
       "an IO rate asks for default strips"},
      {"6.5 XRS_COLL_STRIP 2", 0, 1, 6.5, -999, {}, 0, 2.0, CMO_XRS_DEFAULTS_ASKED, "",
       "a strip after a single rate counts as an IO rate"},
      {"6.0 6.5 XRS_COLL_STRIP 3 7.0", 0, 0, 0.0, 2, {6.0, 6.5}, 0, 3.0, CMO_XRS_HAS_BANDS, "7.0",
       "a strip after several rates ends the record"},
      {"6.0 XRS_IO_RATE 8.0 7.0", 0, 1, 6.0, -999, {}, 8.0, 0, CMO_XRS_DEFAULTS_ASKED, "7.0",
       "a rate after the IO rate ends the record"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    XrsDeal d;
    ASSERT_EQ(d.passthru(c.text), 0) << d.msg();
    const group *g = d.g(c.groupno);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->gp_pass_thru_kind, c.single);
    EXPECT_DOUBLE_EQ(g->gp_pass_thru_rate, c.pass_thru);
    EXPECT_EQ(g->gp_nxrs, c.count);
    EXPECT_EQ(rates(g), c.bands);
    EXPECT_DOUBLE_EQ(g->gp_xrs_io_rate, c.io_rate);
    EXPECT_DOUBLE_EQ(g->gp_xrs_coll_strip, c.coll_strip);
    EXPECT_EQ(d.deal.grp.cmo_xrs_flags, c.flags);
    EXPECT_EQ(g->gp_xrs_state, c.bands.empty() ? CMO_GP_XRS_NONE : CMO_GP_XRS_SET);
    EXPECT_EQ(d.rest().find(c.rest), 0u) << d.rest();
  }
}

TEST(XrsBands, PassThruRateRefusals) {
  struct Case {
    const char *text;
    const char *message;
    std::vector<double> kept; // the bands the group keeps when the error comes back
    const char *why;
  } cases[] = {
      {"7.0 6.5", "XRS must be declared in the order of pass_thru_rate", {7.0}, "falling rates"},
      {"6.5 6.5", "XRS must be declared in the order of pass_thru_rate", {6.5}, "equal rates"},
      {"1 2 3 4 5 6 7 8 9 10 11", "Exceeds max# of GROUP XRSes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       "an eleventh band"},
      {"6.0 6.5 XRS_IO_RATE 8", "XRS_IO_RATE not allowed because multiple pass_thru_rates defined",
       {6.0, 6.5}, "an IO rate after several rates"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    {
      XrsDeal d;
      EXPECT_NE(d.passthru(c.text), 0);
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    }
    XrsDeal d;
    TakingTrap trap(&d.deal);
    ASSERT_EQ(d.passthru(c.text), 0) << d.msg();
    EXPECT_TRUE(trap.took(c.message));
    EXPECT_EQ(rates(d.g(0)), c.kept) << "no band past ten, none out of order, no -999 over bands";
  }
}

// Default strips of one group: at 0, its rate (or group 0's) and its IO rate.
TEST(XrsBands, DefaultStripsOfOneGroup) {
  struct Case {
    const char *record;
    std::vector<double> bands;
    const char *why;
  } cases[] = {
      {"GROUP 1 6.5", {0.0, 6.5}, "the group's own rate"},
      {"GROUP 1 6.5 XRS_IO_RATE 8.0", {0.0, 6.5, 8.0}, "with the IO strip"},
      {"7.0", {0.0, 7.0}, "group 0's rate for a group without one"},
      {"GROUP 1 0", {0.0}, "a zero rate makes the principal-only band alone"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    XrsDeal d;
    d.add_group(1);
    ASSERT_EQ(d.passthru(c.record), 0) << d.msg();
    group *g1 = d.g(1);
    ASSERT_EQ(d.land([&] { cm_setup_default_xrs_1grp(&d.deal, g1); }), 0) << d.msg();
    EXPECT_EQ(rates(g1), c.bands);
    EXPECT_EQ(g1->gp_xrs_state, CMO_GP_XRS_SET);
    for (int32_t i = 0; i < g1->gp_nxrs; ++i) EXPECT_EQ(g1->gp_vxrs[i]->xrs_bandno, i + 1);
  }
  XrsDeal d;
  d.add_group(1);
  EXPECT_NE(d.land([&] { cm_setup_default_xrs_1grp(&d.deal, d.g(1)); }), 0);
  EXPECT_NE(d.msg().find("Pass_thru_rate required for GROUP 1"), std::string::npos) << d.msg();
}

// At the end of the deal file: the pending group gets its strips, every real group with bands
// its band pseudo groups (unless the deal declared its own, set CREATE_XRS_GROUPS or asked for
// none), and the deal's XRS flags are those of before.
TEST(XrsBands, DefaultStripsOfTheDeal) {
  struct Case {
    uint8_t create_groups;
    int32_t ignore_descriptive;
    bool declared_strip_group;
    bool band_groups; // the automatic band pseudo groups are made
    const char *why;
  } cases[] = {
      {0, 0, false, true, "plain deal"},
      {0, 16, false, false, "the settings stop them"},
      {0, 1, false, true, "another bit of the setting"},
      {0, 0, true, false, "the deal declared a strip group"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    XrsDeal d;
    OCMOMISC_ALTEROPT opt{};
    opt.alto_ignore_descriptive_info = c.ignore_descriptive;
    d.deal.alteropt = &opt;
    d.deal.pseudo.cmo_create_xrs_groups = c.create_groups;
    d.add_group(1);
    d.add_group(2);
    ASSERT_EQ(d.passthru("GROUP 1 6.5 XRS_IO_RATE 8.0"), 0) << d.msg();
    ASSERT_EQ(d.passthru("GROUP 2 6.0 6.5"), 0) << d.msg();
    if (c.declared_strip_group) d.deal.grp.cmo_xrs_flags |= CMO_XRS_SUBSET_GROUP;
    const uint8_t flags = d.deal.grp.cmo_xrs_flags;
    ASSERT_EQ(d.land([&] { cm_setup_default_xrs(&d.deal); }), 0) << d.msg();
    d.deal.alteropt = nullptr;
    EXPECT_EQ(d.deal.grp.cmo_xrs_flags, flags);
    EXPECT_EQ(rates(d.g(1)), (std::vector<double>{0.0, 6.5, 8.0}));
    EXPECT_EQ(rates(d.g(2)), (std::vector<double>{6.0, 6.5}));
    for (const char *name : {"XRS_1_1", "XRS_2_1", "XRS_3_1", "XRS_WACIO_1", "XRS_1_2", "XRS_2_2",
                             "XRS_WACIO_2"})
      EXPECT_EQ(d.named_group(name) != nullptr, c.band_groups) << name;
    // Group 0 stands over the two groups, whose bands differ.
    EXPECT_EQ(d.g(0)->gp_nxrs, 0);
    EXPECT_EQ(d.g(0)->gp_xrs_state, CMO_GP_XRS_DISAGREE);
  }
  XrsDeal d;
  ASSERT_EQ(d.passthru("6.5 XRS_IO_RATE 8.0"), 0) << d.msg();
  ASSERT_EQ(d.land([&] { cm_setup_default_xrs(&d.deal); }), 0) << d.msg();
  EXPECT_EQ(d.g(0)->gp_nxrs, -999) << "a deal in which nothing made a band has no XRS";
}

// A group made of groups: the bands of its members when they agree.
TEST(XrsBands, MiddleGroups) {
  struct Case {
    const char *member_records[2]; // PASS_THRU_RATE of groups 1 and 2 (NULL: none)
    std::vector<double> bands;     // group 3's bands afterwards
    int8_t state;
    int validate;                  // the tree check passes
    const char *why;
  } cases[] = {
      {{"GROUP 1 6.0 6.5", "GROUP 2 6.0 6.5"}, {6.0, 6.5}, CMO_GP_XRS_SET, 1, "equal bands"},
      {{"GROUP 1 6.0 6.5", "GROUP 2 6.0 7.0"}, {}, CMO_GP_XRS_DISAGREE, 1, "different rates"},
      {{"GROUP 1 6.0 6.5", "GROUP 2 6.0 6.5 7.0"}, {}, CMO_GP_XRS_DISAGREE, 1, "more bands"},
      {{"GROUP 1 6.0 6.5", nullptr}, {}, CMO_GP_XRS_SOME_NONE, 1, "a member without XRS"},
      {{nullptr, "GROUP 2 6.0 6.5"}, {}, CMO_GP_XRS_NONE, 1, "the first member without XRS"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    XrsDeal d;
    d.add_group(1);
    d.add_group(2);
    group *g3 = d.add_group(3, "", CMO_GROUP_ORDINARY, {1, 2});
    for (const char *r : c.member_records) {
      if (!r) continue;
      ASSERT_EQ(d.passthru(r), 0) << d.msg();
    }
    ASSERT_EQ(d.land([&] { cm_setup_xrs_mid_groups(&d.deal); }), 0) << d.msg();
    EXPECT_EQ(rates(g3), c.bands);
    EXPECT_EQ(g3->gp_xrs_state, c.state);
    EXPECT_EQ(g3->gp_refresh_state, 2);
    EXPECT_EQ(d.land([&] { cm_validate_xrs(&d.deal, g3); }), 0) << d.msg();
  }
}

TEST(XrsBands, MatchingAndTreeCheck) {
  XrsDeal d;
  group *a = d.add_group(1), *b = d.add_group(2), *p = d.add_group(3, "", CMO_GROUP_ORDINARY, {1, 2});
  EXPECT_EQ(cm_matching_xrs(&d.deal, a, b), 1) << "no bands on either side";
  ASSERT_EQ(d.passthru("GROUP 1 6.0 6.5"), 0) << d.msg();
  EXPECT_EQ(cm_matching_xrs(&d.deal, a, b), 0);
  ASSERT_EQ(d.passthru("GROUP 2 6.0 6.5"), 0) << d.msg();
  EXPECT_EQ(cm_matching_xrs(&d.deal, a, b), 1);
  b->gp_vxrs[1]->xrs_rate = std::nan("");
  EXPECT_EQ(cm_matching_xrs(&d.deal, a, b), 0) << "a rate that is not a number never matches";
  b->gp_vxrs[1]->xrs_rate = 6.75;
  ASSERT_EQ(d.passthru("GROUP 3 6.0 6.5"), 0) << d.msg();
  EXPECT_NE(d.land([&] { cm_validate_xrs(&d.deal, p); }), 0);
  EXPECT_NE(d.msg().find("XRS in group (GROUP 3) is different from its subgroup GROUP 2"),
            std::string::npos)
      << d.msg();
  p->gp_kind = CMO_GROUP_SUBSET;
  EXPECT_EQ(d.land([&] { cm_validate_xrs(&d.deal, p); }), 0) << "pseudo groups are not checked";
}

// Groups made of each other: the cycle is reported; when the report comes back the member is
// passed over and the walk ends.
TEST(XrsBands, MiddleGroupCycle) {
  {
    XrsDeal d;
    d.add_group(1, "", CMO_GROUP_ORDINARY, {2});
    d.add_group(2, "", CMO_GROUP_ORDINARY, {1});
    EXPECT_NE(d.land([&] { cm_setup_xrs_mid_groups(&d.deal); }), 0);
    EXPECT_NE(d.msg().find("GROUP 1 is dependent directly/indirectly on itself"), std::string::npos)
        << d.msg();
  }
  for (int32_t level : {0, -1}) {
    XrsDeal d(level);
    TakingTrap trap(&d.deal);
    d.add_group(1, "", CMO_GROUP_ORDINARY, {2, 3});
    d.add_group(2, "", CMO_GROUP_ORDINARY, {1});
    d.add_group(3);
    ASSERT_EQ(d.passthru("GROUP 3 6.0 6.5"), 0) << d.msg();
    ASSERT_EQ(d.land([&] { cm_setup_xrs_mid_groups(&d.deal); }), 0) << d.msg();
    EXPECT_EQ(trap.took("is dependent directly/indirectly on itself"), level >= 0);
    // Group 2 passes over group 1 and ends without bands; group 1 copies its first member's.
    EXPECT_EQ(rates(d.g(2)), std::vector<double>{});
    EXPECT_EQ(rates(d.g(1)), std::vector<double>{});
    EXPECT_EQ(rates(d.g(0)), (std::vector<double>{6.0, 6.5})) << "group 0 over group 3";
    EXPECT_EQ(d.g(1)->gp_refresh_state, 2);
    EXPECT_EQ(d.g(2)->gp_refresh_state, 2);
  }
}

} // namespace
