// Excess interest of a pool period under the six EXCESS INTEREST methods, the balance it is
// weighted by, the scaling by the pool's percentages, child-deal and pseudo pools, the
// compensating-interest shortfall, and the per-group updates of one pool period (shortfall
// records, the mortgage-due amount, rate-band and WAC IO strips).
//
// The pool block's balance cells are 1000, 900, 800, 700 for periods 0 to 3; the pool's net
// rate is 6 %.
#include "collateral/groups/excess_interest.h"

#include <gtest/gtest.h>

#include "collateral/groups/quarterly_deal.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/memory_blocks.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kCells = 31;

struct ExcessInterest : QuarterlyDeal {
  group *g = nullptr;
  pool pip{};
  mb blk{};
  void SetUp() override {
    QuarterlyDeal::SetUp();
    deal->clock.clock_months = 1;
    ASSERT_EQ(d.run([&] { g = cm_setup_group(deal, 1); }), 0) << d.msg();
    pip.pi_groupno = 1;
    pip.pi_wac = 6.0;
    pip.pi_pct = pip.pi_int_pct = 100.0;
    for (double *mb::*v : {&mb::mb_vbalance, &mb::mb_vinterest, &mb::mb_vprepaypenalty})
      blk.*v = cmo_alloc_vector<double>(deal, kCells);
    const double bal[] = {1000, 900, 800, 700};
    for (int32_t p = 0; p < 4; ++p) blk.mb_vbalance[p] = bal[p];
  }
  void TearDown() override {
    for (double *mb::*v : {&mb::mb_vbalance, &mb::mb_vinterest, &mb::mb_vprepaypenalty,
                           &mb::mb_vnotional, &mb::mb_vcoupon, &mb::mb_vmargin})
      cmo_release(deal, blk.*v);
    QuarterlyDeal::TearDown();
  }
  double excess(int32_t p) {
    double r = -1.0;
    EXPECT_EQ(d.run([&] { r = cm_collat_1per_excess_cf(deal, &pip, &blk, p, 0, 0); }), 0) << d.msg();
    return r;
  }
};

// The methods with net rate 7, margin 2.5, servicing 0.5 and value 1, and with margin 0.5
// (below the value: the MINUS_VAL margin methods take the full rate).
TEST_F(ExcessInterest, RateOfEachMethod) {
  struct Case {
    int32_t method;
    double margin, want;
  } cases[] = {
      {CMO_EXCESSINT_NET_MINUS_VAL, 2.5, 6.0},
      {CMO_EXCESSINT_NET_MINUS_MARGIN_MINUS_VAL, 2.5, 5.5},
      {CMO_EXCESSINT_NET_MINUS_MARGIN_PLUS_VAL, 2.5, 5.5},
      {CMO_EXCESSINT_GROSS_MINUS_VAL, 2.5, 6.5},
      {CMO_EXCESSINT_GROSS_MINUS_MARGIN_MINUS_VAL, 2.5, 5.5},
      {CMO_EXCESSINT_GROSS_MINUS_MARGIN_PLUS_VAL, 2.5, 5.5},
      {CMO_EXCESSINT_NET_MINUS_MARGIN_MINUS_VAL, 0.5, 7.0},
      {CMO_EXCESSINT_GROSS_MINUS_MARGIN_MINUS_VAL, 0.5, 7.5},
      {CMO_EXCESSINT_NET_MINUS_MARGIN_PLUS_VAL, 0.5, 7.5},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(cm_calc_excessint_rate(deal, c.method, 7.0, c.margin, 0.5, 1.0), c.want)
        << "method " << c.method << " margin " << c.margin;
  TakingTrap trap(deal);
  EXPECT_EQ(cm_calc_excessint_rate(deal, 7, 7.0, 2.5, 0.5, 1.0), 0.0);
  EXPECT_TRUE(trap.took("Bad EXCESSINT method (7)"));
}

// Excess cash of an ordinary pool: weighted by the previous balance (the current one with
// WT_BY_CURBAL, cell 0 in period 0), the notional balance when the block has one, the rate
// scaled by the interest percentage and the balance divided by the principal percentage.
TEST_F(ExcessInterest, OrdinaryPoolCash) {
  g->gp_excessint_method = CMO_EXCESSINT_NET_MINUS_VAL;
  g->gp_excessint_val = 1.0; // rate 5
  struct Case {
    int32_t p;
    uint8_t by_curbal;
    double int_pct, pct, want;
    const char *why;
  } cases[] = {
      {2, 0, 100, 100, 900 * 5 / 1200.0, "the previous balance"},
      {2, 1, 100, 100, 800 * 5 / 1200.0, "WT_BY_CURBAL: the current balance"},
      {0, 0, 100, 100, 1000 * 5 / 1200.0, "period 0 reads cell 0"},
      {2, 0, 50, 100, 900 * 2.5 / 1200.0, "half the interest: half the rate"},
      {2, 0, 100 + 5e-9, 100, 900 * 5 / 1200.0, "within 1e-8 of 100 is whole"},
      {2, 0, 100, 50, 1800 * 5 / 1200.0, "half the principal: the balance doubled"},
      {2, 0, 100, 0, 900 * 5 / 1200.0, "principal percentage 0 leaves the balance"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    g->gp_excessint_wt_by_curbal = c.by_curbal;
    pip.pi_int_pct = c.int_pct;
    pip.pi_pct = c.pct;
    EXPECT_DOUBLE_EQ(excess(c.p), c.want);
  }
  pip.pi_int_pct = pip.pi_pct = 100.0;
  g->gp_excessint_wt_by_curbal = 0;
  blk.mb_vnotional = cmo_alloc_vector<double>(deal, kCells);
  blk.mb_vnotional[1] = 240.0;
  EXPECT_DOUBLE_EQ(excess(2), 1.0) << "the notional balance: 240 x 5 / 1200";
}

// An ARM pool: the block's recorded net rate and margin of the period, else the pool's net rate
// and the block's fixed margin. Method 2 with value 1: N - max(G - 1, 0).
TEST_F(ExcessInterest, ArmPoolRates) {
  pi_arm arm{};
  pip.pi_armp = &arm;
  g->gp_excessint_method = CMO_EXCESSINT_NET_MINUS_MARGIN_MINUS_VAL;
  g->gp_excessint_val = 1.0;
  blk.hd.mb_arm_margin = 4.0;
  EXPECT_DOUBLE_EQ(excess(2), 900 * (6.0 - 3.0) / 1200.0) << "fixed margin";
  blk.hd.mb_rec_coupons = 1;
  blk.mb_vcoupon = cmo_alloc_vector<double>(deal, kCells);
  blk.mb_vmargin = cmo_alloc_vector<double>(deal, kCells);
  blk.mb_vcoupon[2] = 8.0;
  blk.mb_vmargin[2] = 3.0;
  EXPECT_DOUBLE_EQ(excess(2), 900 * (8.0 - 2.0) / 1200.0) << "the period's rates";
  EXPECT_DOUBLE_EQ(excess(0), 1000 * (6.0 - 3.0) / 1200.0) << "period 0 keeps the fixed terms";
  pip.pi_armp = nullptr;
}

// Child-deal and pseudo pools take their rate from the period's interest over the previous
// balance, only under NET_MINUS_VAL, and are not scaled by the pool's percentages.
TEST_F(ExcessInterest, ChildAndPseudoPools) {
  g->gp_excessint_method = CMO_EXCESSINT_NET_MINUS_VAL;
  g->gp_excessint_val = 1.0;
  blk.mb_vinterest[2] = 9.0; // 9 x 1200 / 900 = 12 %
  pip.pi_int_pct = 50.0;
  pip.pi_cmop = deal; // any parsed child deal
  EXPECT_DOUBLE_EQ(excess(2), 900 * 11.0 / 1200.0);
  pip.pi_cmop = nullptr;
  pip.pi_category = CMO_POOL_CAT_PSEUDO;
  EXPECT_DOUBLE_EQ(excess(2), 900 * 11.0 / 1200.0);
  blk.mb_vbalance[1] = 0.01;
  EXPECT_DOUBLE_EQ(excess(2), 0.01 * -1.0 / 1200.0) << "a balance of 0.01 or less gives rate 0";
  blk.mb_vbalance[1] = 0.0;
  EXPECT_EQ(excess(2), 0.0);
  g->gp_excessint_wt_by_curbal = 1;
  EXPECT_DOUBLE_EQ(excess(2), 800 * -1.0 / 1200.0)
      << "a previous balance of 0 under a current weighting gives rate 0, not an infinite one";
  g->gp_excessint_method = CMO_EXCESSINT_GROSS_MINUS_VAL;
  TakingTrap trap(deal);
  EXPECT_EQ(cm_collat_1per_excess_cf(deal, &pip, &blk, 2, 0, 0), 0.0);
  EXPECT_TRUE(trap.took("Bad EXCESS INTEREST method for re-remic deal (4)"));
}

// Method NONE gives 0 without any check; a non-monthly deal cannot compute the others.
TEST_F(ExcessInterest, NoneAndNonMonthlyDeals) {
  deal->clock.clock_months = 3;
  EXPECT_EQ(excess(2), 0.0);
  g->gp_excessint_method = CMO_EXCESSINT_NET_MINUS_VAL;
  TakingTrap trap(deal);
  EXPECT_EQ(cm_collat_1per_excess_cf(deal, &pip, &blk, 2, 0, 0), 0.0);
  EXPECT_TRUE(trap.took("Can't calc EXCESS INTEREST for non-monthly pay deals"));
}

// The shortfall of prepayments in full paid on day d: 30 - d days of interest; none without a
// day, from day 30 on; partial prepayments none.
TEST_F(ExcessInterest, ShortfallOfPrepaymentsInFull) {
  cfassum a{};
  deal->run.top_cfassump = &a;
  struct Case {
    int32_t day;
    double want;
  } cases[] = {{0, 0.0}, {1, 1000 * 29 * 6 / 36000.0}, {10, 1000 * 20 * 6 / 36000.0}, {30, 0.0}, {31, 0.0}};
  for (const Case &c : cases) {
    a.cfa_loss_unsched_pay_dd = c.day;
    double full = -1, partial = -1;
    cm_calc_intshort_1pool(deal, 6.0, 1000.0, 500.0, &full, &partial);
    EXPECT_DOUBLE_EQ(full, c.want) << "day " << c.day;
    EXPECT_EQ(partial, 0.0);
  }
  deal->run.top_cfassump = nullptr;
}

struct GroupUpdates : ExcessInterest {
  xrs_band band{};
  xrs_band *table[CMO_GP_XRS_SLOTS] = {&band};
  double fracs[CMO_PI_XRS_SLOTS] = {0.75, 0.25};
  void SetUp() override {
    ExcessInterest::SetUp();
    g->run.gp_intshort[INTSHORT_FULLPREPAY] = cmo_alloc_record<cmo_intshort_rec>(deal);
    g->run.gp_intshort[INTSHORT_LOSS] = cmo_alloc_record<cmo_intshort_rec>(deal);
    deal->intshort_mode = 1;
    blk.mb_vprepaypenalty[3] = 100.0;
    band.xrs_bandno = 2;
    band.xrs_rate = 2.0;
    pip.pi_xrs_frac = fracs;
  }
  void TearDown() override {
    pip.pi_xrs_frac = nullptr;
    g->gp_vxrs = nullptr;
    g->gp_nxrs = 0;
    ExcessInterest::TearDown();
  }
  void strip(int8_t kind) {
    g->gp_kind = kind;
    g->gp_vxrs = table;
    g->gp_nxrs = 1;
  }
  void update(int32_t add, double factor = 1.0) {
    cm_coll_groupno_updates_2(deal, &pip, g, add, 3, 2.0, 1.0, 10.0, factor, &blk);
  }
  double full(int32_t p = 3) { return g->run.gp_intshort[INTSHORT_FULLPREPAY]->is_v[p]; }
};

// Shortfall records get the full-prepayment shortfall (loss records 0), added or stored, in
// mode 1 or inside the window of mode 2; a SHORT pool subtracts.
TEST_F(GroupUpdates, ShortfallRecords) {
  update(1);
  ASSERT_NE(g->run.gp_intshort[INTSHORT_LOSS]->is_v, nullptr) << "made on first use";
  EXPECT_EQ(full(), 2.0);
  EXPECT_EQ(g->run.gp_intshort[INTSHORT_LOSS]->is_v[3], 0.0);
  update(1);
  EXPECT_EQ(full(), 4.0);
  update(0);
  EXPECT_EQ(full(), 2.0) << "stored";
  deal->intshort_mode = 2;
  deal->intshort_first_per = 4;
  deal->intshort_last_per = 6;
  update(1);
  EXPECT_EQ(full(), 2.0) << "outside the window";
  deal->intshort_mode = 1;
  deal->coll.collat_adjust = 1;
  cmpiserv serv{};
  serv.cmpiserv_ref_kind = 2;
  pip.pi_cmpiservp = &serv;
  update(1);
  EXPECT_EQ(full(), 0.0) << "SHORT: -2 added";
  serv.cmpiserv_ref_kind = 1;
  update(0);
  EXPECT_EQ(full(), 0.0) << "FOR_REF_ONLY counts nothing";
  pip.pi_cmpiservp = nullptr;
}

// The mortgage-due amount is collected only when the deal reads it; an ordinary group takes no
// prepayment penalties.
TEST_F(GroupUpdates, MortgageDueAmountAndPlainGroups) {
  double *due = g->run.GP_vnetrate_mtgdue_amt;
  ASSERT_NE(due, nullptr);
  update(1);
  EXPECT_EQ(due[3], 0.0) << "the deal does not read COLL_NETRATE_MTGDUE";
  deal->front.uses_coll_netrate_mtgdue = 1;
  update(1);
  update(1);
  EXPECT_EQ(due[3], 20.0);
  EXPECT_EQ(g->run.gp_mb.mb_vinterest[3], 0.0);
  EXPECT_EQ(g->run.gp_mb.mb_vcashflow[3], 0.0);
}

// Strip groups weight the pool by its share of the strip and take the prepayment penalties
// beyond the entry's participation factor: a band group by the pool's fraction of its band
// (the block's own fractions first), a WAC IO group by (P - I) / I of the pool's rate P above
// the strip's rate I.
TEST_F(GroupUpdates, StripGroups) {
  struct Case {
    int8_t kind;
    double wac, factor;
    bool block_fracs;
    double weight;
    const char *why;
  } cases[] = {
      {CMO_GROUP_XRS, 6.0, 0.4, false, 0.25, "band 2 of the pool's fractions"},
      {CMO_GROUP_XRS, 6.0, 0.4, true, 0.5, "the block's fractions come first"},
      {CMO_GROUP_XRS_WACIO, 5.0, 0.0, false, 1.5, "rate 5 over the strip's 2"},
      {CMO_GROUP_XRS_WACIO, 2.0, 0.0, false, 0.0, "a strip rate at the pool rate takes nothing"},
  };
  double own[CMO_PI_XRS_SLOTS] = {0.5, 0.5};
  deal->front.uses_coll_netrate_mtgdue = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    strip(c.kind);
    pip.pi_wac = c.wac;
    blk.mb_xrs_frac = c.block_fracs ? own : nullptr;
    mb &gm = g->run.gp_mb;
    gm.mb_vinterest[3] = gm.mb_vcashflow[3] = g->run.GP_vnetrate_mtgdue_amt[3] = 0.0;
    update(0, c.factor);
    const double penalty = c.weight * 100.0 * (1.0 - c.factor);
    EXPECT_DOUBLE_EQ(gm.mb_vinterest[3], penalty);
    EXPECT_DOUBLE_EQ(gm.mb_vcashflow[3], penalty);
    EXPECT_DOUBLE_EQ(full(), c.weight * 2.0);
    EXPECT_DOUBLE_EQ(g->run.GP_vnetrate_mtgdue_amt[3], c.weight * 10.0);
  }
  blk.mb_xrs_frac = nullptr;
  pip.pi_category = CMO_POOL_CAT_PSEUDO;
  strip(CMO_GROUP_XRS);
  update(0, 0.0);
  EXPECT_EQ(full(), 2.0) << "a pseudo pool counts whole and is no strip";
}

} // namespace
