// The group-tree refresh with its standard reset and collect: parent and grandparent equal the
// sums of their subgroups in every vector and period, a ground subgroup is collected without
// being reset, the walk's period limits, the END cell after the last period, a subgroup with
// fewer bands, shortfall totals, a cycle, and a deal with only group 0.
//
// Groups 1 and 2 are ground groups under group 3, which is the only subgroup of the root 0.
#include "collateral/groups/subgroup_collection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "collateral/conversion/collateral_services.h"
#include "collateral/groups/quarterly_deal.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/engine_services.h"
#include "deal/runstate/memory_blocks.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kCells = 31;

struct SubgroupCollection : QuarterlyDeal {
  group *g[4] = {};
  void SetUp() override {
    QuarterlyDeal::SetUp();
    cm_install_collateral_services();
    ASSERT_EQ(d.run([&] {
      for (int32_t k = 0; k < 4; ++k) g[k] = cm_setup_group(deal, k);
    }), 0) << d.msg();
    subgroups(0, {3});
    subgroups(3, {1, 2});
    g[1]->gp_skip = g[2]->gp_skip = CMO_GP_GROUND_LINES;
    for (int32_t k = 1; k <= 2; ++k) {
      group_run &r = g[k]->run;
      for (int32_t p = 0; p < kCells; ++p) {
        r.gp_mb.mb_vbalance[p] = 1000.0 * k - 10 * p;
        r.gp_mb.mb_vprincipal[p] = 10.0 * k;
        r.gp_mb.mb_vinterest[p] = 3.0 * k + p;
        r.gp_mb.mb_vcashflow[p] = 13.0 * k + p;
        r.GP_vnetrate_amt[p] = 5.0 * k + 0.5 * p;
        r.GP_vservcash[p] = 0.25 * k;
      }
      g[k]->gp_last_cf_per = 8 + k; // 9 and 10
    }
  }
  void TearDown() override {
    cm_engine_services_table() = cm_engine_services{};
    QuarterlyDeal::TearDown();
  }
  void subgroups(int32_t parent, std::initializer_list<int16_t> subs) {
    group *p = g[parent];
    p->gp_nsubgroups = static_cast<int16_t>(subs.size());
    p->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, p->gp_nsubgroups);
    std::copy(subs.begin(), subs.end(), p->gp_vsubgroups);
  }
  void refresh(int32_t all, int32_t period) {
    ASSERT_EQ(d.run([&] { cm_refresh_group_tree(deal, all, period, nullptr, nullptr, nullptr); }), 0) << d.msg();
  }
};

double *mb::*const kBlockVectors[] = {&mb::mb_vbalance, &mb::mb_vprincipal, &mb::mb_vinterest,
                                            &mb::mb_vcashflow};

// After a whole-run refresh up to period 10, parent and grandparent hold the sums of groups 1
// and 2 in every cell up to the later subgroup's last cash-flow period, and the END rate cell
// after it; the performing balance follows the balance.
TEST_F(SubgroupCollection, ParentsHoldTheSumsOfTheirSubgroups) {
  g[3]->run.gp_mb.mb_vprincipal[4] = 99.0; // reset by the walk
  refresh(1, 10);
  for (int32_t p = 0; p <= 9; ++p) {
    SCOPED_TRACE(p);
    for (double *mb::*v : kBlockVectors)
      EXPECT_DOUBLE_EQ((g[3]->run.gp_mb.*v)[p], (g[1]->run.gp_mb.*v)[p] + (g[2]->run.gp_mb.*v)[p]);
    EXPECT_DOUBLE_EQ(g[3]->run.GP_vnetrate_amt[p], 15.0 + p);
    EXPECT_DOUBLE_EQ(g[3]->run.GP_vservcash[p], 0.75);
  }
  EXPECT_DOUBLE_EQ(g[3]->run.gp_mb.mb_vprincipal[10], 20.0) << "group 1 stops at its last period 9";
  EXPECT_DOUBLE_EQ(g[3]->run.GP_vnetrate_amt[10], 10.0 + 15.0) << "group 1's END cell and group 2's period";
  EXPECT_DOUBLE_EQ(g[3]->run.GP_vnetrate_amt[11], 15.5) << "group 2's END cell";
  EXPECT_EQ(g[3]->run.gp_mb.mb_vprincipal[11], 0.0);
  EXPECT_EQ(g[3]->gp_last_cf_per, 10);
  for (int32_t p = 0; p <= 11; ++p) {
    for (double *mb::*v : kBlockVectors)
      EXPECT_DOUBLE_EQ((g[0]->run.gp_mb.*v)[p], (g[3]->run.gp_mb.*v)[p]) << "the grandparent, period " << p;
    EXPECT_DOUBLE_EQ(g[0]->run.GP_vnetrate_amt[p], g[3]->run.GP_vnetrate_amt[p]) << p;
  }
  EXPECT_EQ(g[1]->run.gp_mb.mb_vprincipal[4], 10.0) << "a ground group is not reset";
}

// The walk's periods: with `all` clear, one period (none past a subgroup's last cash-flow
// period, none outside the run), with it the periods up to the subgroup's last one.
TEST_F(SubgroupCollection, PeriodLimits) {
  struct Case {
    int32_t all, period, cell;
    double want;
    const char *why;
  } cases[] = {
      {0, 4, 4, 30.0, "one period"},
      {0, 4, 3, 0.0, "only that one"},
      {0, 10, 10, 20.0, "past group 1's last period 9 only group 2 adds"},
      {0, -1, 0, 0.0, "-1: the totals only"},
      {1, 3, 9, 30.0, "all: each subgroup to its own last period, past the walk's"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    refresh(c.all, c.period);
    EXPECT_DOUBLE_EQ(g[3]->run.gp_mb.mb_vprincipal[c.cell], c.want);
  }
}

// Bands of a parent are collected band by band from subgroups that have them; a subgroup with
// fewer bands adds nothing to the bands it lacks (whole-loan deals collect bands).
TEST_F(SubgroupCollection, BandsOfSubgroupsWithFewerBands) {
  deal->items.cmo_whole_loan = 1;
  xrs_band pb[2] = {}, sb{};
  for (xrs_band *b : {&pb[0], &pb[1], &sb})
    for (double *&v : b->xrs_v) v = cmo_alloc_vector<double>(deal, kCells);
  sb.xrs_v[0][2] = 7.0;
  xrs_band *ptable[CMO_GP_XRS_SLOTS] = {&pb[0], &pb[1]}, *stable[CMO_GP_XRS_SLOTS] = {&sb};
  g[3]->gp_vxrs = ptable;
  g[3]->gp_nxrs = 2;
  g[1]->gp_vxrs = stable;
  g[1]->gp_nxrs = 1;
  refresh(0, 2);
  EXPECT_EQ(pb[0].xrs_v[0][2], 7.0);
  EXPECT_EQ(pb[1].xrs_v[0][2], 0.0);
  for (xrs_band *b : {&pb[0], &pb[1], &sb})
    for (double *&v : b->xrs_v) cmo_release(deal, v);
  g[3]->gp_vxrs = g[1]->gp_vxrs = nullptr;
  g[3]->gp_nxrs = g[1]->gp_nxrs = 0;
}

// Shortfall totals of a whole-loan deal: a kind whose record one group lacks still adds its
// non-supported shortfall.
TEST_F(SubgroupCollection, ShortfallTotals) {
  deal->items.cmo_whole_loan = 1;
  deal->intshort_mode = 1;
  g[1]->gp_ns_intshort[INTSHORT_LOSS] = 2.0;
  g[1]->gp_intshort_total = 3.0;
  g[1]->run.gp_intshort[INTSHORT_FULLPREPAY] = cmo_alloc_record<cmo_intshort_rec>(deal);
  g[1]->run.gp_intshort[INTSHORT_FULLPREPAY]->is_total[0] = 4.0;
  refresh(0, -1);
  EXPECT_EQ(g[3]->gp_ns_intshort[INTSHORT_LOSS], 2.0);
  EXPECT_EQ(g[0]->gp_intshort_total, 3.0);
  EXPECT_EQ(g[3]->run.gp_intshort[INTSHORT_FULLPREPAY], nullptr) << "the parent has no record to add to";
}

// Currencies: different records whose effective currency is the same (none) take the FULL
// form and add unconverted.
TEST_F(SubgroupCollection, SameEffectiveCurrencyAddsUnconverted) {
  currency_rec own{};
  static char formula[] = "1";
  deal->run.subset_currency_info_only = 1;
  g[1]->gp_formula = formula; // a subset group whose CURRENCY is information only
  g[1]->run.gp_currency = &own;
  refresh(0, 4);
  EXPECT_DOUBLE_EQ(g[3]->run.gp_mb.mb_vprincipal[4], 30.0);
  g[1]->gp_formula = nullptr;
  g[1]->run.gp_currency = nullptr;
}

// A cycle stops the walk with the subgroup's name; a deal with only group 0 is not touched.
TEST_F(SubgroupCollection, CycleAndSingleGroup) {
  cmo_release(deal, g[3]->gp_vsubgroups);
  subgroups(3, {0});
  {
    TakingTrap trap(deal);
    cm_refresh_group_tree(deal, 0, 2, nullptr, nullptr, nullptr);
    EXPECT_TRUE(trap.took("0 is dependent directly/indirectly on itself"));
  }
  deal->top_groupno = 0;
  g[0]->run.gp_mb.mb_vprincipal[2] = 5.0;
  refresh(1, 10);
  EXPECT_EQ(g[0]->run.gp_mb.mb_vprincipal[2], 5.0);
  deal->top_groupno = 3;
}

} // namespace
