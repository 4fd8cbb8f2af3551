// Collateral queries of principal, interest and cash items: the cell reader's lags and sums
// (quarterly distribution periods, history cells, look-ahead, reads past the vector), the
// principal and interest items of a hand-filled group block, overrides with descent into
// subgroups, setters by difference, the group cash and its reinvestment, and the messages.
//
// The deal: vectors of 10 periods (31 cells; with history the cells 15 to 30 hold periods 0
// down to -15); the run starts at deal period 1 and payment-rule periods are 3, 6, 9, ...
#include "collateral/groups/coll_queries.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "collateral/groups/quarterly_deal.h"

namespace {

constexpr double kUnset = -1e20;

struct CollQueries : QuarterlyDeal {
  double v[31] = {};
  group *g1 = nullptr;
  void SetUp() override {
    QuarterlyDeal::SetUp();
    for (int32_t i = 0; i < 31; ++i) v[i] = 100.0 + i; // cell i holds 100 + i
    ASSERT_EQ(d.run([&] {
      cm_setup_group(deal, 0);
      g1 = cm_setup_group(deal, 1);
    }), 0) << d.msg();
  }
  double read(int32_t per, int32_t lag) {
    double r = 0.0;
    EXPECT_EQ(d.run([&] { r = cm_coll_vectval(deal, v, per, lag); }), 0) << d.msg();
    return r;
  }
  // A cell of the group block's vector at the current period, made when missing.
  double &at(double *&vect) {
    if (!vect) vect = cmo_alloc_vector<double>(deal, 31);
    return vect[deal->clock.collatper];
  }
};

TEST_F(CollQueries, CellReaderLagsAndSums) {
  struct Case {
    int32_t per, lag;
    uint8_t history;
    int32_t startper, payrule_freq;
    double want;
    const char *why;
  } cases[] = {
      {4, 0, 0, 1, 3, 104, "the cell itself"},
      {4, 1, 0, 1, 3, 104, "the first period after a payment-rule period: its cell only"},
      {6, 1, 0, 1, 3, 104 + 105 + 106, "the third month of a quarter: the three months"},
      {2, 1, 0, 1, 3, 101 + 102, "the sum stops before deal period 0"},
      {1, 1, 1, 5, 3, 101 + 115, "deal period 4 before the run from its history cell"},
      {5, 1, 0, 1, 1, 105, "monthly payment rules after the first pay period: the cell"},
      {1, -1, 1, 1, 3, 115, "lag 1 at period 1 with history: the history cell of period 0"},
      {1, -1, 0, 1, 3, 100, "without history: cell 0"},
      {3, -2, 1, 1, 3, 101, "two periods back"},
      {1, -3, 1, 1, 3, 117, "period -2 from its history cell"},
      {1, -17, 1, 1, 3, 0, "before the history cells"},
      {1, -3, 0, 1, 3, 0, "a period before the run without history"},
      {2, -500, 0, 1, 3, 103, "500: the next period"},
      {2, -501, 0, 1, 3, 104, "501: the one after"},
      {10, -504, 1, 1, 3, 0, "a look-ahead into the history cells reads 0"},
      {10, -530, 0, 1, 3, 0, "a look-ahead past the vector reads 0"},
      {40, 0, 0, 1, 3, 0, "a period past the vector reads 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    deal->run.cmo_collat_cf_restored = c.history;
    deal->clock.startper = c.startper;
    deal->clock.max_clock_months = c.payrule_freq;
    EXPECT_EQ(read(c.per, c.lag), c.want);
  }
  deal->run.cmo_collat_cf_restored = 1;
  deal->clock.startper = 1;
  deal->clock.max_clock_months = 3;
  v[5] = kUnset;
  EXPECT_EQ(read(6, 1), kUnset) << "one unset cell in the sum";
  // Before the first period with deal periods all above 0 the sum stops at period -15.
  deal->clock.startper = 30;
  deal->clock.first_pay_per = 1;
  deal->clock.dci.dci_freq = 100;
  double before = 0.0;
  for (int32_t c = 15; c <= 30; ++c) before += v[c];
  EXPECT_EQ(read(0, 1), before);
}

// Principal and interest items of one group block at period 4, computed from the cells.
TEST_F(CollQueries, PrincipalAndInterestItems) {
  deal->clock.collatper = 4;
  mb &b = g1->run.gp_mb;
  at(b.mb_vschedprincipal) = 30;
  at(b.mb_vballoon) = 5;
  at(b.mb_vprincipal) = 100;
  at(b.mb_vrecovprincipal) = 8;
  at(b.mb_vlossprincipal) = 12;
  at(g1->run.GP_vdraws) = 2;
  at(g1->run.GP_vnegam) = 3;
  at(b.mb_vinterest) = 50;
  at(b.mb_vprepaypenalty) = 4;
  at(b.mb_vprepaypenalty_points) = 1;
  at(b.mb_vdeferint) = 2;
  at(b.mb_vlossinterest) = 3;
  cmo_release(deal, b.mb_voptimalinterest);
  cmo_release(deal, b.mb_voptimalinterest_premod);
  g1->run.gp_intshort[INTSHORT_FULLPREPAY] = cmo_alloc_record<cmo_intshort_rec>(deal);
  g1->run.gp_intshort[INTSHORT_FULLPREPAY]->is_total[0] = 5;
  struct Case {
    bool interest;
    int32_t code;
    uint8_t negam;
    double want;
    const char *why;
  } cases[] = {
      {false, CMO_COLL_P_SCHEDULED, 0, 25, "scheduled less the balloon"},
      {false, CMO_COLL_P_SCHED_RAW, 0, 30, "with the balloon"},
      {false, CMO_COLL_P_PREPAID, 0, 100 - 25 - 8 + 2, "less scheduled and recovered, plus draws"},
      {false, CMO_COLL_P_PREPAID, 1, 100 - 25 - 8 + 3, "plus negative amortisation instead"},
      {false, CMO_COLL_P_PREPAID_RAW, 0, 100 - 30 - 8 + 2, "less the raw scheduled"},
      {false, CMO_COLL_P_PRINC_TOT, 0, 100, "total principal"},
      {false, CMO_COLL_P_PRINC_TOT, 1, 103, "plus negative amortisation"},
      {false, CMO_COLL_P_LIQUIDATED, 0, 12, ""},
      {false, CMO_COLL_P_RECOVERED, 0, 8, ""},
      {false, CMO_COLL_P_NET_LOSS, 0, 4, "liquidated less recovered"},
      {false, CMO_COLL_P_DRAWS, 0, 2, ""},
      {false, CMO_COLL_P_PRIORITY_RECOVERED, 0, 8, ""},
      {false, CMO_COLL_P_CUSTOM, 0, 1e20, "CUSTOM"},
      {false, CMO_COLL_P_FC_PROFIT, 0, 0, "an override item without override"},
      {true, CMO_COLL_I_TOTSHORT, 0, 50, ""},
      {true, CMO_COLL_I_SHORTFALLS, 0, 5, "the shortfall records' amounts"},
      {true, CMO_COLL_I_TOTAL, 0, 45, "less the shortfalls"},
      {true, CMO_COLL_I_COUPON, 0, 50 - 4 - 2 + 3, "without optimal interest"},
      {true, CMO_COLL_I_UNMODIFIED, 0, 47, "as the coupon without a pre-modification vector"},
      {true, CMO_COLL_I_PREPAYPENALTY_YM, 0, 3, "penalty less points"},
      {true, CMO_COLL_I_NEGAM, 0, 3, ""},
      {true, CMO_COLL_I_FLOAT, 0, 0, "an override item without override"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    deal->uses_group_negam = c.negam;
    double got = -1;
    ASSERT_EQ(d.run([&] {
      got = c.interest ? cm_coll_i_misc(deal, c.code, 1, 0) : cm_coll_p_misc(deal, c.code, 1, 0);
    }), 0) << d.msg();
    EXPECT_DOUBLE_EQ(got, c.want);
  }
  deal->uses_group_negam = 0;
  at(b.mb_vprincipal) = 3e-5;
  at(b.mb_vinterest) = 3e-5;
  EXPECT_EQ(cm_coll_princ(deal, 1, 0), 0.0) << "a flow item below 5e-5 is 0";
  EXPECT_EQ(cm_coll_i_misc(deal, CMO_COLL_I_TOTSHORT, 1, 0), 3e-5) << "interest is not rounded";
}

// Overrides and setters: REC_PREVLOSS set twice in one period equals the second value and joins
// the total principal; SCHEDULED is set by difference; a parent group of two ground subgroups
// takes the one subgroup's FC_PROFIT, while its EXCESS_I_CARVEOUT needs every subgroup's.
TEST_F(CollQueries, OverridesAndSetters) {
  deal->clock.collatper = 2;
  mb &b = g1->run.gp_mb;
  at(b.mb_vprincipal) = 100;
  at(b.mb_vschedprincipal) = 30;
  ASSERT_EQ(d.run([&] {
    EXPECT_EQ(cm_set_coll_p_misc_mb(deal, CMO_COLL_P_REC_PREVLOSS, 1, 7, &b), 1);
    EXPECT_EQ(cm_set_coll_p_misc_mb(deal, CMO_COLL_P_REC_PREVLOSS, 1, 9, &b), 1);
    EXPECT_EQ(cm_set_coll_p_misc_mb(deal, CMO_COLL_P_FC_PROFIT, 1, 9, &b), 0) << "no vector";
    EXPECT_EQ(cm_set_coll_p_misc_mb(deal, CMO_COLL_P_PRINC_TOT, 1, 9, &b), 0);
    EXPECT_EQ(cm_set_coll_p_misc_mb(deal, CMO_COLL_P_SCHEDULED, 1, 40, &b), 1);
  }), 0) << d.msg();
  EXPECT_EQ(cm_coll_p_misc(deal, CMO_COLL_P_REC_PREVLOSS, 1, 0), 9);
  EXPECT_EQ(b.mb_vschedprincipal[2], 40) << "scheduled by the difference 10";
  EXPECT_EQ(b.mb_vprincipal[2], 110);
  EXPECT_EQ(cm_coll_princ(deal, 1, 0), 119) << "with REC_PREVLOSS";

  group *g2 = nullptr, *parent = nullptr;
  ASSERT_EQ(d.run([&] {
    g2 = cm_setup_group(deal, 2);
    parent = cm_setup_group(deal, 3);
  }), 0);
  g1->gp_skip = g2->gp_skip = 2; // two ground subgroups
  parent->gp_nsubgroups = 2;
  parent->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, 2);
  parent->gp_vsubgroups[0] = 1;
  parent->gp_vsubgroups[1] = 2;
  cm_coll_p_misc_alloc(deal, g2, CMO_COLL_P_FC_PROFIT)[2] = 6;
  double *carve = g1->run.GP_vi_misc[0] = cmo_alloc_vector<double>(deal, 31);
  carve[2] = 4;
  double got = 0;
  EXPECT_EQ(cm_coll_p_misc_override(deal, parent, CMO_COLL_P_FC_PROFIT, 0, &got), 1);
  EXPECT_EQ(got, 6);
  EXPECT_EQ(cm_coll_p_misc(deal, CMO_COLL_P_FC_PROFIT, 3, 0), 6);
  EXPECT_EQ(cm_coll_i_misc_override(deal, parent, CMO_COLL_I_EXCESS_I_CARVEOUT, &got), 0);
  EXPECT_EQ(cm_coll_i_misc(deal, CMO_COLL_I_EXCESS_I_CARVEOUT, 3, 0), 0);
  EXPECT_EQ(cm_coll_i_misc(deal, CMO_COLL_I_EXCESS_I_CARVEOUT, 1, 0), 4);
  parent->gp_skip = 2;
  EXPECT_EQ(cm_coll_p_misc(deal, CMO_COLL_P_FC_PROFIT, 3, 0), 0) << "a ground group does not descend";
}

// The cash of a group: its cash flow less its paid expenses plus its accumulated reinvestment
// income, fixed on first use while the collection account holds income since the last payment
// month (the period's income alone fixes nothing); a share that computes to exactly 0 is kept as
// 1e-20 and added from then on.
TEST_F(CollQueries, GroupCashAndReinvestment) {
  deal->clock.collatper = 4;
  at(g1->run.gp_mb.mb_vcashflow) = 80;
  g1->gp_expense_amt = 5;
  deal->reinv_income = 1;
  deal->reinv_rates[0] = 0.5;
  double none = -1;
  EXPECT_EQ(cm_grp_cash(deal, 1, &none), 75);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(g1->gp_reinv_vals[0], 0) << "no accumulated income: nothing fixed";
  cm_period_run(deal).reinvest.cf_reinv_to_alloc = 1;
  deal->reinv_rates[1] = 0.25;
  g1->gp_reinv_vals[2] = 1;
  double out = 0;
  EXPECT_EQ(cm_grp_cash(deal, 1, &out), 75 + 38.5);
  EXPECT_EQ(out, 38.5);
  EXPECT_EQ(g1->gp_reinv_vals[1], 75 * 0.25);
  EXPECT_EQ(cm_grp_cash(deal, 1, &out), 75 + 38.5) << "computed once";
  g1->gp_reinv_vals[0] = 0;
  g1->gp_reinv_vals[2] = 0;
  deal->reinv_rates[0] = 0;
  EXPECT_EQ(cm_grp_cash(deal, 1, &out), 75);
  EXPECT_EQ(g1->gp_reinv_vals[0], 1e-20);
  EXPECT_EQ(out, 1e-20);
  out = 0;
  cm_grp_cash(deal, 1, &out);
  EXPECT_EQ(out, 1e-20) << "added, not computed again";
  deal->coll_cash_total = 500;
  cm_set_coll_cf(deal, 1, 90);
  EXPECT_EQ(deal->coll_cash_total, 510);
  EXPECT_EQ(cm_grp_cash(deal, 0, nullptr), 510) << "group 0: the deal's total";
}

TEST_F(CollQueries, Messages) {
  deal->clock.collatper = 1;
  cmo_release(deal, g1->run.gp_mb.mb_vschedprincipal);
  struct Case {
    bool interest;
    int32_t code, groupno;
    const char *want;
  } cases[] = {
      {false, 17, 1, "Bad COLL_P_MISC type (17)"},
      {false, -3, 1, "Bad COLL_P_MISC type (-3)"},
      {true, 16, 1, "Bad COLL_I_MISC type (16)"},
      {false, CMO_COLL_P_SCHEDULED, 1, "COLL_P_MISC vect not malloc'ed for grp# (1)"},
      {false, CMO_COLL_P_SCHEDULED, 9, "can't find GROUP# 9"},
      {true, CMO_COLL_I_TOTAL, -1, "can't find GROUP# -1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    const int rc = d.run([&] {
      c.interest ? cm_coll_i_misc(deal, c.code, c.groupno, 0) : cm_coll_p_misc(deal, c.code, c.groupno, 0);
    });
    EXPECT_NE(rc, 0);
    EXPECT_NE(d.msg().find(c.want), std::string::npos) << d.msg();
  }
}

} // namespace
