// Collateral rate items: each kind's amount over the balance at the start of the period,
// annualised (the next period's amount over the current end balance for the END forms, the
// notional of a pure-IO group, overrides, the kinds' gates, balances below 0.0005), the life
// cap of a parent whose subgroup carries an override, the END checks, and the net rate on the
// mortgage due date.
#include "collateral/groups/coll_rates.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "collateral/groups/coll_fees.h"
#include "collateral/groups/posting_fixture.h"
#include "deal/items/group_setup.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "support/taking_trap.h"

namespace {

struct CollRates : PoolPosting {
  std::vector<double **> made;

  void TearDown() override {
    for (double **v : made) cmo_release(deal, *v);
    PoolPosting::TearDown();
  }
  // The group's vector, made (and released at the end) when the set-up did not make it.
  double *vec(group *g, double *group_run::*v) {
    if (!(g->run.*v)) {
      g->run.*v = cmo_alloc_vector<double>(deal, kCells);
      made.push_back(&(g->run.*v));
    }
    return g->run.*v;
  }
  double *notional(group *g) {
    if (!g->run.gp_mb.mb_vnotional) {
      g->run.gp_mb.mb_vnotional = cmo_alloc_vector<double>(deal, kCells);
      made.push_back(&g->run.gp_mb.mb_vnotional);
    }
    return g->run.gp_mb.mb_vnotional;
  }
  double rate(int32_t groupno, int32_t kind, int32_t m) {
    double r = -1.0;
    EXPECT_EQ(d.run([&] { r = cm_coll_rate_misc_lagmon(deal, groupno, 0, kind, m); }), 0) << d.msg();
    return r;
  }
};

// Period 2 of group 1, which starts it with a balance of 1000 and ends it with 800.
TEST_F(CollRates, RateKinds) {
  deal->clock.collatper = 2;
  double *bal = g1->run.gp_mb.mb_vbalance;
  struct Case {
    const char *what;
    std::function<void()> setup;
    int32_t kind, m;
    double expected;
  } cases[] = {
      {"net rate 5 on 1000", [&] { vec(g1, &group_run::GP_vnetrate_amt)[2] = 5.0; }, CMO_RATE_NET, 0, 6.0},
      {"END: 6 of period 3 on 800", [&] { vec(g1, &group_run::GP_vnetrate_amt)[3] = 6.0; }, CMO_RATE_NET, -1, 9.0},
      {"pre-modification rate", [&] { vec(g1, &group_run::GP_vunmod_netrate_amt)[2] = 4.0; }, CMO_RATE_UNMOD_NET, 0, 4.8},
      {"remaining term in months",
       [&] {
         deal->items.coll_need_flags |= CMO_COLL_SYM_REMTERM;
         vec(g1, &group_run::GP_vremterm_amt)[2] = 300000.0;
       },
       CMO_RATE_REMTERM, 0, 300.0},
      {"margin without ARM loans", [&] { vec(g1, &group_run::GP_vnetrate_due_amt)[2] = 2.0; }, CMO_RATE_MARGIN, 0, 0.0},
      {"margin on the due balance 800",
       [&] {
         deal->has_arm_loans = 1;
         vec(g1, &group_run::GP_vbal_due)[1] = 800.0;
       },
       CMO_RATE_MARGIN, 0, 3.0},
      {"XRS IO rate, gate closed", [&] { vec(g1, &group_run::GP_vxrs_io_amt)[2] = 1.0; }, CMO_RATE_XRS_IO, 0, 0.0},
      {"XRS IO rate",
       [&] {
         deal->items.coll_need_flags |= CMO_COLL_SYM_XRS_IO_RATE;
         vec(g1, &group_run::GP_vxrs_io_ovrd)[2] = -1e20;
       },
       CMO_RATE_XRS_IO, 0, 1.2},
      {"XRS IO override", [&] { vec(g1, &group_run::GP_vxrs_io_ovrd)[2] = 0.9; }, CMO_RATE_UNMOD_XRS_IO, 0, 0.9},
      {"net rate override", [&] { vec(g1, &group_run::GP_vnetrate_ovrd)[2] = 7.5; }, CMO_RATE_NET, 0, 7.5},
      {"pure IO: the notional 2000",
       [&] {
         g1->gp_pure_io = 1;
         notional(g1)[1] = 2000.0;
       },
       CMO_RATE_UNMOD_NET, 0, 2.4},
      {"start balance 0.0004",
       [&] {
         g1->gp_pure_io = 0;
         bal[1] = 0.0004;
       },
       CMO_RATE_UNMOD_NET, 0, 0.0},
  };
  for (int32_t p = 0; p < kCells; ++p) bal[p] = 0.0;
  bal[1] = 1000.0;
  bal[2] = 800.0;
  for (const Case &c : cases) {
    c.setup();
    EXPECT_NEAR(rate(1, c.kind, c.m), c.expected, 1e-12) << c.what;
  }
  double r = -1.0;
  ASSERT_EQ(d.run([&] { r = cm_coll_rate_lagmon(deal, 1, 1, 0, 0); }), 0) << d.msg();
  EXPECT_EQ(r, 0.0) << "a gross rate on a balance below 0.0005 is 0 without the servicing rate";
  bal[1] = 1000.0;
  cmo_release(deal, g1->run.GP_vservcash);
  TakingTrap trap(deal);
  cm_coll_rate_lagmon(deal, 1, 1, 0, 0);
  EXPECT_TRUE(trap.took(std::string(CMO_MSG_NO_SERVCASH) + " (1)"))
      << "a gross rate asks the servicing rate";
}

// Group 3 holds groups 1 (balance 1000, life-cap override 8) and 2 (balance 3000, life cap 10
// from its amounts): its life cap is (8 x 1000 + 10 x 3000) / 4000 = 9.5; without the override
// it is its own amount over its balance.
TEST_F(CollRates, LifeCapOfAParent) {
  group *g3 = nullptr;
  ASSERT_EQ(d.run([&] { g3 = cm_setup_group(deal, 3); }), 0) << d.msg();
  int16_t subs[] = {1, 2};
  g3->gp_vsubgroups = subs;
  g3->gp_nsubgroups = 2;
  g1->gp_skip = g2->gp_skip = CMO_GP_GROUND_LINES;
  g3->gp_skip = 0;
  deal->items.coll_need_flags |= CMO_COLL_SYM_NET_LIFECAP;
  deal->clock.collatper = 2;
  g1->run.gp_mb.mb_vbalance[1] = 1000.0;
  g2->run.gp_mb.mb_vbalance[1] = 3000.0;
  g3->run.gp_mb.mb_vbalance[1] = 4000.0;
  vec(g1, &group_run::GP_vnetlifecap_ovrd)[2] = 8.0;
  vec(g2, &group_run::GP_vnetlifecap_amt)[2] = 25.0;
  vec(g3, &group_run::GP_vnetlifecap_amt)[2] = 40.0;
  EXPECT_EQ(cm_has_collnetlifecap_override(deal, g3, 0), 1);
  EXPECT_EQ(cm_has_collnetlifecap_override(deal, g2, 0), 0);
  EXPECT_NEAR(rate(3, CMO_RATE_NET_LIFECAP, 0), 9.5, 1e-12);
  g1->run.GP_vnetlifecap_ovrd[2] = -1e20;
  EXPECT_EQ(cm_has_collnetlifecap_override(deal, g3, 0), 0);
  EXPECT_NEAR(rate(3, CMO_RATE_NET_LIFECAP, 0), 12.0, 1e-12);
  g3->gp_vsubgroups = nullptr;
  g3->gp_nsubgroups = 0;
}

// The END forms: a next-period XRS IO rate of a parent group is reported from level 1, a
// next-period net rate of ARM collateral from level 10.
TEST_F(CollRates, EndChecks) {
  deal->clock.collatper = 2;
  deal->items.coll_need_flags |= CMO_COLL_SYM_XRS_IO_RATE;
  g1->run.gp_mb.mb_vbalance[2] = 1000.0;
  g1->gp_skip = 0;
  pool wavg{};
  pi_arm arm{};
  wavg.pi_armp = &arm;
  g1->gp_wavg_pip = &wavg;
  struct Case {
    int32_t kind, level;
    const char *message;
    bool reported;
  } cases[] = {
      {CMO_RATE_XRS_IO, 0, "COLL( \"END_XRS_IO_RATE\" ) for non-ground group 1 is not supported", false},
      {CMO_RATE_XRS_IO, 1, "COLL( \"END_XRS_IO_RATE\" ) for non-ground group 1 is not supported", true},
      {CMO_RATE_UNMOD_XRS_IO, 1, "COLL_UNMODIFIED( \"END_XRS_IO_RATE\" ) for non-ground group 1 is not supported", true},
      {CMO_RATE_NET, 1, "COLL_END_NETRATE cannot be used for floating rate collateral", false},
      {CMO_RATE_NET, 10, "COLL_END_NETRATE cannot be used for floating rate collateral", true},
  };
  for (const Case &c : cases) {
    cm_thread_get_cmoerrp(deal)->errchk_level = c.level;
    TakingTrap trap(deal, true);
    cm_coll_rate_misc_lagmon(deal, 1, 0, c.kind, -1);
    EXPECT_EQ(trap.took(c.message), c.reported) << c.message << " at level " << c.level;
  }
  g1->gp_wavg_pip = nullptr;
}

// COLL_NETRATE_MTGDUE: refused when the deal does not ask for it; 5 on 1000 gives 6; partial
// prepayments from the due date that take the whole base give 0.
TEST_F(CollRates, RateOnTheDueDate) {
  deal->clock.collatper = 2;
  {
    TakingTrap trap(deal);
    cm_coll_rate_due(deal, 1, 0);
    EXPECT_TRUE(trap.took("CM_COLL_RATE_DUE: To calc COLL_NETRATE_MTGDUE it should be used in CDI file"));
  }
  deal->front.uses_coll_netrate_mtgdue = 1;
  g1->run.gp_mb.mb_vbalance[1] = 1000.0;
  vec(g1, &group_run::GP_vnetrate_mtgdue_amt)[2] = 5.0;
  double r = -1.0;
  ASSERT_EQ(d.run([&] { r = cm_coll_rate_due(deal, 1, 0); }), 0) << d.msg();
  EXPECT_NEAR(r, 6.0, 1e-12);
  vec(g1, &group_run::GP_vratedue_ovrd)[2] = 1000.0;
  ASSERT_EQ(d.run([&] { r = cm_coll_rate_due(deal, 1, 0); }), 0) << d.msg();
  EXPECT_EQ(r, 0.0);
}

// Excess interest of 5 in period 2 on the start balance 1000 (6 %), on the end balance 800 when
// the group weights by the current balance (7.5 %), and at period 0 on cell 0; a group without
// a method is refused with the hint.
TEST_F(CollRates, ExcessInterest) {
  g1->gp_excessint_method = 1;
  double *bal = g1->run.gp_mb.mb_vbalance;
  bal[0] = 2000.0;
  bal[1] = 1000.0;
  bal[2] = 800.0;
  double *cash = vec(g1, &group_run::GP_vexcessintcash);
  cash[0] = 4.0;
  cash[2] = 5.0;
  struct Case {
    int32_t per;
    uint8_t curbal;
    double rate;
  } cases[] = {{2, 0, 6.0}, {2, 1, 7.5}, {0, 0, 2.4}};
  for (const Case &c : cases) {
    deal->clock.collatper = c.per;
    g1->gp_excessint_wt_by_curbal = c.curbal;
    double r = -1.0, amount = -1.0;
    ASSERT_EQ(d.run([&] {
      r = cm_coll_excessint(deal, 1, 1);
      amount = cm_coll_excessint(deal, 1, 0);
    }), 0) << d.msg();
    EXPECT_NEAR(r, c.rate, 1e-12) << "period " << c.per;
    EXPECT_EQ(amount, cash[c.per]);
  }
  bal[0] = 0.009;
  double r = -1.0;
  ASSERT_EQ(d.run([&] { r = cm_coll_excessint(deal, 1, 1); }), 0) << d.msg();
  EXPECT_EQ(r, 0.0) << "a balance below 0.01 gives rate 0";
  struct Refusal {
    int32_t groupno;
    const char *message;
  } refusals[] = {
      {2, "CDI needs \"! EXCESS INTEREST [method] cutoffrate CLASS 2"},
      {0, "CDI needs \"! EXCESS INTEREST [method] cutoffrate"},
      {9, "CDI needs \"! EXCESS INTEREST [method] cutoffrate CLASS 9"},
  };
  for (const Refusal &c : refusals) {
    TakingTrap trap(deal);
    EXPECT_EQ(cm_coll_excessint(deal, c.groupno, 1), 0.0);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

// COLL_MIN_RATE of group 1 (pass-through rate 5, XRS IO rate 2, start balance 1000): 5 with no
// strip tranches; 0 when PO tranches hold the whole balance; 2 when IO tranches do; with PO
// 200 and IO 300, (5 x 500 + 2 x 300) / 1000 = 3.1; refused when a rate is not defined or the
// period is negative.
TEST_F(CollRates, MinimumRate) {
  g1->gp_pass_thru_kind = 1;
  g1->gp_pass_thru_rate = 5.0;
  g1->gp_xrs_io_rate = 2.0;
  deal->clock.collatper = 2;
  g1->run.gp_mb.mb_vbalance[1] = 1000.0;
  block po{}, io{};
  po.blk_groupno = io.blk_groupno = 1;
  po.blk_xrs_strip = -1;
  io.blk_xrs_strip = -2;
  po.blk_next = &io;
  struct Case {
    double po, io, expected;
  } cases[] = {{0, 0, 5.0}, {1000, 0, 0.0}, {0, 1000, 2.0}, {200, 300, 3.1}};
  deal->items.cmo_blkp_list = &po;
  for (const Case &c : cases) {
    po.blk_curbal = c.po;
    io.blk_curbal = c.io;
    double r = -1.0;
    ASSERT_EQ(d.run([&] { r = cm_coll_min_rate(deal, 1); }), 0) << d.msg();
    EXPECT_NEAR(r, c.expected, 1e-12) << "PO " << c.po << " IO " << c.io;
  }
  deal->items.cmo_blkp_list = nullptr;
  struct Refusal {
    std::function<void()> setup;
    const char *message;
  } refusals[] = {
      {[&] { deal->clock.collatper = -1; }, "CM_COLL_MIN_RATE: COLLATPER less than zero"},
      {[&] { g1->gp_xrs_io_rate = 0.0; }, "CM_COLL_MIN_RATE: XRS_IO rate not yet defined (1)"},
      {[&] { g1->gp_pass_thru_kind = 0; }, "CM_COLL_MIN_RATE: PASS_THRU_RATE not yet defined (1)"},
  };
  for (const Refusal &c : refusals) {
    c.setup();
    TakingTrap trap(deal);
    cm_coll_min_rate(deal, 1);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

} // namespace
