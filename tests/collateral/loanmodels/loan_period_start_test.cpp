// The period start of the per-period loan callback (code 1) and the loan work area's rate
// changes: the coupon-limit walk, the rate-modification nodes the scenario builds, the
// benefit-program reduction, the pay date and fractions of a period, the first-payment window
// and the non-performing cures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/loanmodels/loan_forecast_reader.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/loanmodels/loan_work_area.h"
#include "deal/items/benefit_programs.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "collateral/run/accrual_fractions.h"
#include "deal/runstate/memory_blocks.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "parser/define/define_fixture.h"
#include "symbols/collateral/no_activity.h"
#include "symbols/scripts/script_loan.h"
#include "deal/threads/thread_access.h"
#include "util/deal_daycount.h"
#include "util/error_record.h"

namespace {

using ::testing::StartsWith;

constexpr double kOff = -999.0, kRestore = -998.0;

// A loan at the start of a run from deal period 1 whose collateral pays on the 25th: loan
// period p pays p months after 20240125.
struct StartDeal : DefineDeal {
  ScriptLoan loan{12};
  cmpiserv serv{};
  cfassum cfa{};
  explicit StartDeal(int32_t level = 0) : DefineDeal(level) {
    deal.clock.startper = 1;
    deal.curper = 7;
    deal.clock.collatper = 7;
    deal.curdate = 20240801;
    deal.clock.coll_base_paydate = 20240125;
    deal.clock.coll_payday = 25;
    deal.run.ocmo_cfassump = &cfa;
    loan.pl.pi_cmpiservp = &serv;
    loan.pl.pi_wac = 5.75;
    loan.pl.pi_servfee = 0.25;
    loan.w.fx.w_gross_rate = 6.0;
    loan.w.fx.w_serv_rate = 0.25;
    loan.w.fx.w_balance = 100000;
    loan.w.fx.w_pmt_scale = 1.0;
    loan.w.w_wadp = cm_alloc_wadp(&deal);
  }
  ~StartDeal() {
    loan.pl.pi_cmpiservp = nullptr;
    cmo_release(&deal, loan.w.w_savemp);
    cm_free_wadp(&deal, &loan.w.w_wadp, 0);
  }
  wad &m() { return *loan.w.w_wadp; }
  int start(int16_t per, double *io = nullptr) {
    loan.w.fx.w_per = per;
    return land([&] { cm_mb_user_1per_fcn(&deal, &loan.pl, &loan.block, 1, io, 0); });
  }
};

// A chain of nodes made by hand: {kind, operation, value}.
struct Node {
  int32_t basis, method;
  double rate;
};
void chain(StartDeal &d, std::vector<Node> nodes) {
  wad_ratemod **slot = &d.m().wad_ratemod_list;
  for (const Node &n : nodes) {
    if (!*slot) *slot = cmo_alloc_record<wad_ratemod>(&d.deal);
    (*slot)->basis = n.basis;
    (*slot)->method = n.method;
    (*slot)->rate = n.rate;
    slot = &(*slot)->next;
  }
}

// The walk from a coupon of 5 (period-start coupon 6, original coupon 8): the operations, the
// nodes passed over, the restores and the flags they leave.
TEST(CouponLimits, NodesActOnTheCouponInTurn) {
  struct Case {
    const char *why;
    std::vector<Node> nodes;
    double coupon, adj;
    uint8_t flags;
  } cases[] = {
      {"reduce by more than a positive coupon: exactly 0", {{0, 0, 7}}, 0, 5, CM_LIMIT_ACTED},
      {"reduce by", {{0, 0, 2}}, 3, 2, CM_LIMIT_ACTED},
      {"a fraction above 1 acts as 1", {{0, 1, 1.5}}, 0, 5, CM_LIMIT_ACTED},
      {"a fraction", {{0, 1, 0.2}}, 4, 1, CM_LIMIT_ACTED},
      {"set to a negative value: 0", {{0, 2, -2}}, 0, 5, CM_LIMIT_ACTED},
      {"a cap at the base changes nothing", {{0, 3, 5}}, 5, 0, 0},
      {"a cap below the base", {{0, 3, 4.5}}, 4.5, 0.5, CM_LIMIT_ACTED},
      {"an inactive node, then one that acts", {{0, 0, kOff}, {0, 0, 1}}, 4, 1, CM_LIMIT_ACTED},
      {"a node of kind 2 is passed over", {{2, 2, 1}, {0, 0, 1}}, 4, 1, CM_LIMIT_ACTED},
      {"the end marker stops the walk", {{0, 0, 1}, {0, WAD_RATEMOD_END, 0}, {0, 0, 1}}, 4, 1,
       CM_LIMIT_ACTED},
      {"a restore first puts the period-start coupon back", {{0, 0, kRestore}}, 6, -1,
       CM_LIMIT_ACTED | CM_LIMIT_FIRST_RESTORE | CM_LIMIT_LAST_RESTORE},
      {"a restore after a reduction is the last, not the first", {{0, 0, 1}, {0, 0, kRestore}},
       6, -1, CM_LIMIT_ACTED | CM_LIMIT_LAST_RESTORE},
      {"a reduction after a restore", {{0, 0, kRestore}, {0, 0, 1}}, 5, 0,
       CM_LIMIT_ACTED | CM_LIMIT_FIRST_RESTORE},
      {"relative to the original coupon", {{1, 2, 3}}, 3, 2, CM_LIMIT_ACTED},
      {"a restore of the original coupon first is the first restore", {{1, 0, kRestore}}, 8, -3,
       CM_LIMIT_ACTED | CM_LIMIT_FIRST_RESTORE | CM_LIMIT_LAST_RESTORE},
      {"an original-coupon cap above it still flags", {{1, 3, 9}}, 8, -3, CM_LIMIT_ACTED},
  };
  for (const Case &c : cases) {
    StartDeal d;
    chain(d, c.nodes);
    d.loan.w.fx.w_gross_rate = 5;
    d.m().wad_alt_rate1 = 6;
    d.m().wad_alt_rate2 = 8;
    cm_apply_coupon_limits(&d.loan.w);
    EXPECT_DOUBLE_EQ(d.loan.w.fx.w_gross_rate, c.coupon) << c.why;
    EXPECT_DOUBLE_EQ(d.m().wad_ratemod_total, c.adj) << c.why;
    EXPECT_EQ(d.m().wad_ratemod_flags, c.flags) << c.why;
  }
}

// Which loans a modification applies to, and the value it takes: the vector's entry of the
// period, its last entry past its end.
TEST(CouponLimits, ScenarioModificationsSetUpTheirNodes) {
  double values[] = {0, 1.0, 2.0, 3.0};
  struct Case {
    int32_t applyto, loan_class, per;
    double value;
  } cases[] = {
      {255, 2, 2, 2.0}, {1, 1, 1, 1.0}, {1, 2, 1, kOff}, {2, 2, 1, 1.0},
      {2, 1, 1, kOff},  {3, 1, 5, 3.0}, {0, 1, 1, kOff},
  };
  for (const Case &c : cases) {
    StartDeal d;
    d.m().wad_ratemod_applyto = c.loan_class;
    cfaratemod_rec rm{c.applyto, 2, 0, 3, values};
    wad_ratemod *node = cm_setup_wad_ratemod(&d.deal, &d.loan.pl, &d.m(), nullptr, c.per, &rm);
    ASSERT_EQ(node, d.m().wad_ratemod_list);
    EXPECT_EQ(node->method, 2);
    EXPECT_DOUBLE_EQ(node->rate, c.value) << c.applyto << " " << c.loan_class << " " << c.per;
  }
  // A loan without "MOD_TERMS_UNKNOWN_RATE" is of the second class, asked once and kept.
  StartDeal d;
  cfaratemod_rec rm{2, 2, 0, 3, values};
  EXPECT_DOUBLE_EQ(cm_setup_wad_ratemod(&d.deal, &d.loan.pl, &d.m(), nullptr, 1, &rm)->rate, 1.0);
  EXPECT_EQ(d.m().wad_ratemod_applyto, 2);
}

// The chain grows only when it must; a shorter period switches the tail off, and a period
// without modifications switches off the head.
TEST(CouponLimits, NodeChainIsReusedAndSwitchedOff) {
  StartDeal d;
  double values[] = {0, 1.0};
  cfaratemod_rec rm{255, 0, 0, 1, values};
  wad_ratemod *head = cm_setup_wad_ratemod(&d.deal, &d.loan.pl, &d.m(), nullptr, 1, &rm);
  wad_ratemod *second = cm_setup_wad_ratemod(&d.deal, &d.loan.pl, &d.m(), head, 1, &rm);
  ASSERT_EQ(head->next, second);
  EXPECT_EQ(cm_setup_wad_ratemod(&d.deal, &d.loan.pl, &d.m(), nullptr, 2, &rm), head);
  EXPECT_EQ(second->method, WAD_RATEMOD_END) << "the tail ends the chain";
  EXPECT_EQ(cm_setup_wad_ratemod(&d.deal, &d.loan.pl, &d.m(), nullptr, 3, nullptr), nullptr);
  EXPECT_EQ(head->method, WAD_RATEMOD_END);
  EXPECT_DOUBLE_EQ(head->rate, kOff);
  EXPECT_EQ(head->next, second) << "nodes stay linked";
}

// Two rate reductions of 0.5 and 0.25 points; the second applies from loan month 10.
TEST(BenefitPrograms, RateReductionFollowsTheQualifyingPrograms) {
  StartDeal d;
  cmobpp a, b;
  a.amount = 0.5;
  b.amount = 0.25;
  b.start_month = 10;
  b.amort = CMO_BP_AMORT_RECAST;
  cm_loan_bp_list list;
  list.programs = {&a, &b, nullptr};
  list.fracs = {1.0, 1.0};
  mb_work &w = d.loan.w;
  int32_t recast = 7;
  EXPECT_EQ(cm_update_bp_ratered(&d.deal, &d.loan.pl, &w, &d.m(), 12, &list, &recast), 1);
  EXPECT_DOUBLE_EQ(w.fx.w_gross_rate, 5.25);
  EXPECT_DOUBLE_EQ(d.m().wad_strip_taken, 0.75);
  EXPECT_EQ(recast, 1);
  EXPECT_EQ(cm_update_bp_ratered(&d.deal, &d.loan.pl, &w, &d.m(), 12, &list, &recast), 0)
      << "nothing changed";
  EXPECT_EQ(cm_update_bp_ratered(&d.deal, &d.loan.pl, &w, &d.m(), 9, &list, &recast), 1);
  EXPECT_DOUBLE_EQ(w.fx.w_gross_rate, 5.5) << "the second no longer qualifies";
  EXPECT_EQ(recast, 0);
  list.fracs = {0.5, 1.0};
  w.fx.w_gross_rate = 0.1;
  d.m().wad_strip_taken = 0;
  EXPECT_EQ(cm_update_bp_ratered(&d.deal, &d.loan.pl, &w, &d.m(), 12, &list, &recast), 1);
  EXPECT_DOUBLE_EQ(d.m().wad_strip_rate, 0.5);
  EXPECT_DOUBLE_EQ(w.fx.w_gross_rate, 0) << "a reduction above the coupon takes it to 0";
  EXPECT_DOUBLE_EQ(d.m().wad_strip_taken, 0.1);
}

// A plain 30/360 loan in period 3: the call borrows the period's pay date, keeps the coupon
// snapshot, and leaves the fractions of a 30-day month; the deal clock comes back.
TEST(PeriodStart, PlainLoanTakesThePeriodsDatesAndFractions) {
  StartDeal d;
  ASSERT_EQ(d.start(3), 0) << d.msg();
  const mb_work_fixed &f = d.loan.w.fx;
  EXPECT_EQ(f.w_cur_date, 20240425);
  EXPECT_EQ(d.deal.curdate, 20240801);
  EXPECT_EQ(d.deal.curper, 7);
  EXPECT_DOUBLE_EQ(f.w_gross_mrate, 6.0 / 1200);
  EXPECT_DOUBLE_EQ(f.w_serv_mrate, 0.25 / 1200);
  EXPECT_DOUBLE_EQ(d.m().wad_alt_rate1, 6.0);
  EXPECT_DOUBLE_EQ(d.m().wad_premod_gross, 6.0);
  EXPECT_DOUBLE_EQ(d.m().wad_premod_serv, 0.25);
  EXPECT_DOUBLE_EQ(f.w_opt_rate, -1e20) << "no copy before modification";
}

// Actual/360: the fraction of April 2024 (25 March to 25 April, 31 days) is 31/360 of the year.
TEST(PeriodStart, ActualDaysOfTheLoansDayCount) {
  StartDeal d;
  d.serv.cmpiserv_daycount = std::make_unique<daycount>();
  d.serv.cmpiserv_daycount->method = DC_ACTUAL360;
  ASSERT_EQ(d.start(3), 0) << d.msg();
  EXPECT_NEAR(d.loan.w.fx.w_gross_mrate, 0.06 * 31 / 360, 1e-15);
  EXPECT_DOUBLE_EQ(d.loan.w.fx.w_accr_days, 31);
}

// In its draw period a loan's credit line is its draw formula's value of the period; a MAX_DRAW
// PCT formula (the second draw kind) is a percent of the original balance, and no other bit of
// the servicing record (such as the servicing-information bit every servicing keyword sets)
// scales it. Past DRAW_TERM the draw period closes and the line stays as it was.
TEST(PeriodStart, DrawFormulaSetsTheCreditLine) {
  struct Case {
    const char *what;
    uint32_t flags;
    int32_t draw_term;
    double line;
    uint8_t open;
  } cases[] = {
      {"an amount", 0, 999, 30, 1},
      {"an amount on a record with servicing information", CMO_SERV_INFO, 999, 30, 1},
      {"a percent of the original balance", CMO_SERV_DRAW_PCT_ORIGBAL, 999, 60000, 1},
      {"a percent, with servicing information", CMO_SERV_DRAW_PCT_ORIGBAL | CMO_SERV_INFO, 999,
       60000, 1},
      {"past the draw term", CMO_SERV_DRAW_PCT_ORIGBAL, -1, 5, 0},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.what);
    StartDeal d;
    loanattr la{};
    la.la_draw_term = t.draw_term;
    d.loan.pl.pi_loanattrp = &la;
    d.loan.pl.pi_origbal = 200000;
    d.serv.cmpiserv_flags = t.flags;
    d.serv.cmpiserv_expr_draw = cm_pars_expr_str(&d.deal, "30");
    mb_work_fixed &f = d.loan.w.fx;
    f.w_draw_mode = 1;
    f.w_draw_period_open = 1;
    f.w_draw_factor = 5;
    ASSERT_EQ(d.start(3), 0) << d.msg();
    EXPECT_DOUBLE_EQ(f.w_draw_factor, t.line);
    EXPECT_EQ(f.w_draw_period_open, t.open);
    free_expr_unlink(d.serv.cmpiserv_expr_draw);
    d.serv.cmpiserv_expr_draw = nullptr;
    d.loan.pl.pi_loanattrp = nullptr;
  }
}

// A TERMLOAN maturing on the 10th accrues its last period up to its maturity day; the periods
// before accrue whole months.
TEST(PeriodStart, TermLoanLastPeriodAccruesToMaturity) {
  StartDeal d;
  d.loan.pl.pi_category = 11;
  d.serv.serv_maturity_date = 20240410;
  d.serv.cmpiserv_daycount = std::make_unique<daycount>();
  d.serv.cmpiserv_daycount->method = DC_ACTUAL360;
  d.loan.w.fx.w_remterm = 3;
  ASSERT_EQ(d.start(2), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.loan.w.fx.w_accr_days, 29) << "February, a whole month";
  ASSERT_EQ(d.start(3), 0) << d.msg();
  const int32_t to_maturity =
      cm_calc_mb_accrual_days_3(&d.deal, 20240425, DC_ACTUAL360, nullptr, 1, 0, 1, 0, 10);
  EXPECT_NE(to_maturity, 31);
  EXPECT_DOUBLE_EQ(d.loan.w.fx.w_accr_days, to_maturity);
  EXPECT_NEAR(d.loan.w.fx.w_gross_mrate, 0.06 * to_maturity / 360, 1e-15);
}

// FIRST_PAYDATE three months out on a monthly loan: inactive in periods 1 and 2, its modes put
// back in period 3. The assumptions of an inactive period cannot be switched off yet.
TEST(PeriodStart, FirstPaymentWindow) {
  StartDeal d;
  d.serv.cmpiserv_firstpay_mos = 3;
  d.loan.w.fx.w_prp_type = 12;
  d.loan.w.fx.w_amort_start_age = 0;
  ASSERT_EQ(d.start(1), 0) << d.msg();
  EXPECT_EQ(d.loan.w.fx.w_prp_type, 0) << "no prepayments while inactive";
  EXPECT_EQ(d.loan.w.fx.w_amort_start_age, CMO_NEVER_AMORTIZE);
  ASSERT_EQ(d.start(2), 0) << d.msg();
  EXPECT_EQ(d.loan.w.fx.w_prp_type, 0);
  ASSERT_EQ(d.start(3), 0) << d.msg();
  EXPECT_EQ(d.loan.w.fx.w_prp_type, 12) << "the modes of period 1 come back";
}

// With the one-period step's save record, an inactive period switches the scenario's activity
// off for the period (the speeds stay) and its exit (code 27) puts every count back, those
// that were 0 included; a paying period saves nothing.
TEST(PeriodStart, InactivePeriodSwitchesTheScenarioOffUntilItsExit) {
  StartDeal d;
  d.serv.cmpiserv_firstpay_mos = 2;
  d.cfa.cfa_int_reduce_nrate = 3;
  d.cfa.cfa_v_cfadj[OCMOCFADJ_ADDL_PRINC].cfadj_nfrac = 5;
  d.cfa.cfa_forb_recov.cfaforb_recov_nfrac = 2;
  d.cfa.cfa_n_speeds = 4;
  auto exit = [&](cmo_noact_save &save) {
    d.land([&] { cm_mb_user_1per_fcn(&d.deal, &d.loan.pl, &d.loan.block, 27, &save.saved, 0); });
  };
  cmo_noact_save save;
  ASSERT_EQ(d.start(1, &save.saved), 0) << d.msg();
  EXPECT_EQ(save.saved, 1);
  EXPECT_EQ(d.cfa.cfa_int_reduce_nrate, 0);
  EXPECT_EQ(d.cfa.cfa_v_cfadj[OCMOCFADJ_ADDL_PRINC].cfadj_nfrac, 0);
  EXPECT_EQ(d.cfa.cfa_forb_recov.cfaforb_recov_nfrac, 0);
  EXPECT_EQ(d.cfa.cfa_n_speeds, 4) << "speeds are not touched";
  exit(save);
  EXPECT_EQ(save.saved, 0);
  EXPECT_EQ(d.cfa.cfa_int_reduce_nrate, 3);
  EXPECT_EQ(d.cfa.cfa_v_cfadj[OCMOCFADJ_ADDL_PRINC].cfadj_nfrac, 5);
  EXPECT_EQ(d.cfa.cfa_v_cfadj[OCMOCFADJ_ADDL_LOSS].cfadj_nfrac, 0);
  EXPECT_EQ(d.cfa.cfa_forb_recov.cfaforb_recov_nfrac, 2);
  cmo_noact_save paying;
  ASSERT_EQ(d.start(2, &paying.saved), 0) << d.msg();
  EXPECT_EQ(paying.saved, 0) << "the first paying period is active";
  EXPECT_EQ(d.cfa.cfa_int_reduce_nrate, 3);
  // Bond collateral is always inactive, its amortisation kept.
  pi_bond bond{};
  d.loan.pl.pi_bondp = &bond;
  ASSERT_EQ(d.start(3, &paying.saved), 0) << d.msg();
  EXPECT_EQ(paying.saved, 1);
  EXPECT_EQ(d.cfa.cfa_int_reduce_nrate, 0);
  exit(paying);
  EXPECT_EQ(d.cfa.cfa_int_reduce_nrate, 3);
  d.loan.pl.pi_bondp = nullptr;
}

// The scenario's non-performing flags: 3 makes a performing loan non-performing, 1 cures it
// with a haircut of a quarter (once), 2 cures without one.
TEST(PeriodStart, NonPerformingFlagsAndCures) {
  StartDeal d;
  int32_t flags[] = {0, 3, 0x40 | 1, 1, 3, 2};
  d.cfa.cfa_non_performing_n_flags = 5;
  d.cfa.cfa_non_performing_vflags = flags;
  d.cfa.cfa_cure_non_performing_haircut_frac = 0.25;
  mb_work_fixed &f = d.loan.w.fx;
  f.w_prp_type = 12;
  f.w_nonperf_rate = 4.0;
  ASSERT_EQ(d.start(1), 0) << d.msg();
  EXPECT_EQ(f.w_non_performing, 1);
  EXPECT_DOUBLE_EQ(f.w_nonperf_rate, 0);
  EXPECT_EQ(f.w_prp_type, 0) << "inactive";
  f.w_nonperf_rate = 4.0;
  ASSERT_EQ(d.start(2), 0) << d.msg();
  EXPECT_EQ(f.w_non_performing, 3);
  EXPECT_EQ(f.w_nonperf_defer, 0x40);
  EXPECT_DOUBLE_EQ(f.w_balance, 75000);
  EXPECT_DOUBLE_EQ(f.w_pmt_scale, 0.75);
  EXPECT_DOUBLE_EQ(f.w_nonperf_rate, 3.0);
  EXPECT_DOUBLE_EQ(f.w_cure_count, 0.1);
  EXPECT_EQ(f.w_prp_type, 12) << "the modes come back with the cure";
  ASSERT_EQ(d.start(3), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_balance, 75000) << "a second cure does nothing";
  ASSERT_EQ(d.start(4), 0) << d.msg();
  EXPECT_EQ(f.w_non_performing, 1);
  ASSERT_EQ(d.start(5), 0) << d.msg();
  EXPECT_EQ(f.w_non_performing, 4);
  EXPECT_DOUBLE_EQ(f.w_balance, 75000);
}

// A reduction of one point each period: the first period takes it and recasts; later periods
// give it back and take it again, with no recast; without modifications the coupon keeps it.
TEST(PeriodStart, ScenarioRateModificationOfTheCoupon) {
  StartDeal d;
  double values[] = {0, 1.0};
  d.cfa.cfa_ratemod = {255, 0, 0, 1, values};
  mb_work_fixed &f = d.loan.w.fx;
  f.w_remterm = 120;
  f.w_rate_div = 1200;
  ASSERT_EQ(d.start(1), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_gross_rate, 5.0);
  EXPECT_DOUBLE_EQ(d.m().wad_ratemod_total, 1.0);
  EXPECT_DOUBLE_EQ(f.w_gross_mrate, 5.0 / 1200);
  EXPECT_EQ(f.w_pi_recast, 1);
  f.w_pi_recast = 0;
  ASSERT_EQ(d.start(2), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_gross_rate, 5.0);
  EXPECT_EQ(f.w_pi_recast, 0) << "the same reduction does not recast";
  d.cfa.cfa_ratemod.cfaratemod_nrate = 0;
  ASSERT_EQ(d.start(3), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_gross_rate, 5.0) << "last period's reduction stays in the coupon";
  EXPECT_EQ(d.m().wad_ratemod_list->method, WAD_RATEMOD_END);
}

// The set-up arms the modes the loan's formulas impose; a schedule wins over the formulas. The
// work area is cleared for the run and keeps the starting coupon as the original one.
TEST(SetUp, FormulasSetTheCouponAndPaymentModes) {
  StartDeal d;
  exprp e = cm_pars_expr_str(&d.deal, "7");
  struct Case {
    const char *why;
    void (*arm)(cmpiserv &, exprp);
    uint8_t coupon_type, amort_type, track, calls;
  } cases[] = {
      {"coupon formula on an adjustable level loan",
       [](cmpiserv &s, exprp x) { s.cmpiserv_expr_grossrate = x; }, 4, 1, 1, 0},
      {"current payment before amortisation",
       [](cmpiserv &s, exprp x) { s.cmpiserv_expr_curpmt = s.cmpiserv_expr_amort = x; }, 1, 6, 0,
       0},
      {"amortisation formula", [](cmpiserv &s, exprp x) { s.cmpiserv_expr_amort = x; }, 1, 7, 0, 0},
      {"a schedule wins",
       [](cmpiserv &s, exprp x) {
         s.cmpiserv_expr_curpmt = x;
         s.cmpiserv_flags |= CMO_SERV_AMORT_SCHEDULE;
       },
       1, 5, 0, 0},
      {"balance reduction and additional payment",
       [](cmpiserv &s, exprp x) { s.cmpiserv_expr_addl_balred = s.cmpiserv_expr_addl_pmt = x; },
       1, 2, 0, 3},
      {"servicing-fee formula", [](cmpiserv &s, exprp x) { s.cmpiserv_expr_servfee = x; }, 1, 2, 1,
       0},
      {"MASTER_SERV without formulas", [](cmpiserv &s, exprp) { s.cmpiserv_master_serv = 0.1; },
       1, 2, 1, 0},
  };
  for (const Case &c : cases) {
    d.serv = cmpiserv{};
    d.serv.cmpiserv_flags = CMO_SERV_HAS_FORMULA;
    c.arm(d.serv, e);
    mb_work_fixed &f = d.loan.w.fx;
    f.w_coupon_type = 1;
    f.w_amort_type = 2;
    f.w_track_coupon = 0;
    f.w_cb_flags = 0xff;
    d.m().wad_ratemod_total = 3;
    d.m().wad_strip_taken = 1;
    d.m().wad_pending_payment = 9;
    d.loan.w.fx.w_per = 0;
    ASSERT_EQ(d.land([&] { cm_mb_user_1per_fcn(&d.deal, &d.loan.pl, &d.loan.block, 0, nullptr, 0); }),
              0)
        << d.msg();
    EXPECT_EQ(f.w_coupon_type, c.coupon_type) << c.why;
    EXPECT_EQ(f.w_amort_type, c.amort_type) << c.why;
    EXPECT_EQ(f.w_track_coupon, c.track) << c.why;
    EXPECT_EQ(f.w_cb_flags, c.calls) << c.why;
    EXPECT_EQ(d.m().wad_ratemod_total, 0) << c.why;
    EXPECT_EQ(d.m().wad_strip_taken, 0) << c.why;
    EXPECT_EQ(d.m().wad_pending_payment, 0) << c.why;
    EXPECT_DOUBLE_EQ(d.m().wad_alt_rate2, 6.0) << c.why;
  }
  d.serv = cmpiserv{};
  free_expr_unlink(e);
}

// Code 2: the formula's coupon less the period's limits and benefit-program reduction, with
// its fraction and level payment; lead periods keep their coupon.
TEST(CouponCalc, FormulaCouponWithLimitsAndReduction) {
  StartDeal d;
  exprp e = cm_pars_expr_str(&d.deal, "7");
  d.serv.cmpiserv_expr_grossrate = e;
  chain(d, {{0, 0, 0.5}});
  d.m().wad_strip_rate = 0.25;
  d.m().wad_strip_taken = 0.25;
  mb_work_fixed &f = d.loan.w.fx;
  f.w_remterm = 120;
  f.w_rate_div = 1200;
  f.w_frozen_per = 2;
  auto coupon_calc = [&](int16_t per) {
    f.w_per = per;
    return d.land([&] { cm_mb_user_1per_fcn(&d.deal, &d.loan.pl, &d.loan.block, 2, nullptr, 0); });
  };
  ASSERT_EQ(coupon_calc(2), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_gross_rate, 6.0) << "a lead period keeps its coupon";
  ASSERT_EQ(coupon_calc(3), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_gross_rate, 7.0 - 0.5 - 0.25);
  EXPECT_DOUBLE_EQ(d.m().wad_ratemod_total, 0.5);
  EXPECT_DOUBLE_EQ(d.m().wad_strip_taken, 0.25);
  EXPECT_DOUBLE_EQ(f.w_gross_mrate, 6.25 / 1200);
  EXPECT_GT(f.w_pmt, 0);
  d.serv.cmpiserv_expr_grossrate = nullptr;
  free_expr_unlink(e);
}

// A PIK loan: the set-up starts its PIK balance from STARTBAL, and code 19 gives the PIK rate's
// fraction by the PIK record's own day count (actual/360: 31 days of March for April).
TEST(PikRate, SetUpAndFractionOfThePeriod) {
  StartDeal d;
  cmo_pik *pik = cm_make_pik(&d.deal, &d.serv);
  ASSERT_NE(pik, nullptr);
  pik->pik_rate = 2.0;
  pik->pik_startbal = 1500;
  pik->pik_daycount = std::make_unique<daycount>();
  pik->pik_daycount->method = DC_ACTUAL360;
  mb_work_fixed &f = d.loan.w.fx;
  f.w_rate_frac_carry = 4;
  f.w_per = 0;
  auto call = [&](int32_t code) {
    return d.land([&] { cm_mb_user_1per_fcn(&d.deal, &d.loan.pl, &d.loan.block, code, nullptr, 0); });
  };
  ASSERT_EQ(call(0), 0) << d.msg();
  EXPECT_EQ(f.w_rate_frac_on, 1);
  EXPECT_DOUBLE_EQ(f.w_rate_frac_bal, 1500);
  EXPECT_DOUBLE_EQ(f.w_rate_frac_carry, 0);
  f.w_per = 3;
  f.w_cur_date = 20240425;
  ASSERT_EQ(call(19), 0) << d.msg();
  EXPECT_NEAR(f.w_rate_frac_amt, 0.02 * 31 / 360, 1e-15);
  cm_free_pik(&d.deal, &d.serv);
}

// The payment formulas give amounts per unit of the loan's surviving share (here a half).
TEST(PaymentFormulas, AmountsScaleWithTheSurvivingShare) {
  StartDeal d;
  exprp thousand = cm_pars_expr_str(&d.deal, "1000"), pct = cm_pars_expr_str(&d.deal, "7.5");
  mb_work_fixed &f = d.loan.w.fx;
  f.w_pmt_scale = 0.5;
  f.w_per = 2;
  auto call = [&](int32_t code) {
    return d.land([&] { cm_mb_user_1per_fcn(&d.deal, &d.loan.pl, &d.loan.block, code, nullptr, 0); });
  };
  EXPECT_NE(call(15), 0);
  EXPECT_THAT(d.msg(), StartsWith("USER_1PER_FCN_CURPER_CURPMT_CALC: null cmpiserv_expr_curpmt"));
  EXPECT_NE(call(16), 0);
  EXPECT_THAT(d.msg(), StartsWith("USER_1PER_FCN_CURPER_AMORT_CALC: null cmpiserv_expr_amort"));
  d.serv.cmpiserv_expr_curpmt = d.serv.cmpiserv_expr_amort = d.serv.cmpiserv_expr_addl_pmt = thousand;
  ASSERT_EQ(call(15), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_pmt, 500);
  f.w_pmt = 0;
  ASSERT_EQ(call(16), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_pmt, 500);
  ASSERT_EQ(call(21), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.m().wad_addl_pmt, 500);
  f.w_pmt_frac = 0.2;
  ASSERT_EQ(call(23), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_pmt_frac, 0.2) << "no MINPMT_PCT: the fraction stays";
  d.serv.cmpiserv_expr_minpmt_pct = pct;
  ASSERT_EQ(call(23), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_pmt_frac, 0.075);
  d.serv = cmpiserv{};
  free_expr_unlink(thousand);
  free_expr_unlink(pct);
}

// An ADDL_PMT on a loan with no balance beyond its MIN_REMTERM is reported at check level 999
// only; the amount is kept either way, also when the report does not come back.
TEST(PaymentFormulas, AdditionalPaymentOnNoBalance) {
  for (int32_t level : {998, 999}) {
    StartDeal d(level);
    exprp fifty = cm_pars_expr_str(&d.deal, "50");
    d.serv.cmpiserv_expr_addl_pmt = fifty;
    mb_work_fixed &f = d.loan.w.fx;
    f.w_balance = 0;
    f.w_min_remterm_per = 2;
    f.w_per = 5;
    const int r =
        d.land([&] { cm_mb_user_1per_fcn(&d.deal, &d.loan.pl, &d.loan.block, 21, nullptr, 0); });
    if (level == 999) {
      EXPECT_NE(r, 0);
      EXPECT_THAT(d.msg(), StartsWith("Deal DEFDEAL loan L1 ADDL_PMT (50.00) is calculated in a "
                                      "period (5) when loan balance is zero."));
    } else {
      EXPECT_EQ(r, 0) << d.msg();
    }
    EXPECT_DOUBLE_EQ(d.m().wad_addl_pmt, 50) << level;
    d.serv = cmpiserv{};
    free_expr_unlink(fifty);
  }
}

// The stage in force: the ARM record until the next stage starts. A stage that begins in the
// period is found by a probe without a change; found for real, its terms become the loan's, the
// reset counters one period on. A saved list gives none before its last start and converts
// nothing; a stage with another payment frequency stops by name.
TEST(Stages, StageInForceByAge) {
  StartDeal d;
  pi_arm first{}, second{};
  first.piarm_next = &second;
  second.piarm_stage_start = 13;
  second.piarm_margin = 2.5;
  second.piarm_life_cap = 11;
  second.piarm_ntill_intreset = 6;
  second.piarm_intreset_freq = 6;
  d.loan.pl.pi_armp = &first;
  mb_work_fixed &f = d.loan.w.fx;
  f.w_arm_margin = 1.75;
  auto stage = [&](int32_t age, int32_t probe) {
    pi_arm *got = nullptr;
    d.land([&] { got = cm_mb_user_nextstage_loan(&d.deal, &d.loan.pl, &d.loan.block, &d.loan.w, age, probe); });
    return got;
  };
  EXPECT_EQ(stage(5, 0), &first);
  EXPECT_EQ(stage(13, 1), &second);
  EXPECT_DOUBLE_EQ(f.w_arm_margin, 1.75) << "a probe changes nothing";
  EXPECT_EQ(stage(20, 0), &second);
  EXPECT_DOUBLE_EQ(f.w_arm_margin, 1.75) << "a stage begun earlier is not converted again";
  EXPECT_EQ(stage(13, 0), &second) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_arm_margin, 2.5);
  EXPECT_DOUBLE_EQ(f.w_arm_life_cap, 11);
  EXPECT_EQ(f.w_rate_reset_int, 6);
  EXPECT_EQ(f.w_rate_reset_per, 7);
  EXPECT_DOUBLE_EQ(d.loan.block.hd.mb_arm_margin, 2.5);
  pi_internal saved{};
  saved.pint_stages = &first;
  d.loan.pl.pi_internalp = &saved;
  f.w_arm_margin = 1.75;
  EXPECT_EQ(stage(5, 1), nullptr);
  EXPECT_EQ(stage(13, 0), &second);
  EXPECT_DOUBLE_EQ(f.w_arm_margin, 1.75) << "a saved list converts nothing";
  EXPECT_EQ(stage(20, 1), &second);
  d.loan.pl.pi_internalp = nullptr;
  cmpiserv quarterly{};
  quarterly.cmpiserv_freqmos = 3;
  second.piarm_cmpiservp = &quarterly;
  d.serv.cmpiserv_flags |= CMO_SERV_FREQ_BY_STAGE;
  f.w_months_per_pay = 1;
  EXPECT_EQ(stage(13, 0), nullptr);
  EXPECT_THAT(d.msg(), StartsWith("A payment frequency that changes with the stage"));
  second.piarm_cmpiservp = nullptr;
  d.loan.pl.pi_armp = nullptr;
}

// At a reset the formulas of the stage in force give the adjustable-rate terms: an index
// multiplier of 0 is kept apart as 1e-20, a life floor below 0 becomes 0.
TEST(Stages, ResetTermsFromTheStagesFormulas) {
  StartDeal d;
  pi_arm first{}, second{};
  cmpiserv stage_serv{};
  first.piarm_next = &second;
  second.piarm_stage_start = 2;
  second.piarm_cmpiservp = &stage_serv;
  d.loan.pl.pi_armp = &first;
  exprp zero = cm_pars_expr_str(&d.deal, "0"), six = cm_pars_expr_str(&d.deal, "6"),
        neg = cm_pars_expr_str(&d.deal, "-1");
  stage_serv.cmpiserv_expr_index_mult = zero;
  stage_serv.cmpiserv_expr_resetper = six;
  stage_serv.cmpiserv_expr_flrlife = neg;
  stage_serv.cmpiserv_expr_margin = six;
  d.serv.cmpiserv_expr_margin = neg; // the first stage's, not in force
  mb_work_fixed &f = d.loan.w.fx;
  f.w_rate_reset_per = 1;
  f.w_arm_life_floor = 3;
  ASSERT_EQ(d.start(4), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_arm_index_mult, 1e-20);
  EXPECT_EQ(f.w_rate_reset_int, 6);
  EXPECT_DOUBLE_EQ(f.w_arm_life_floor, 0);
  EXPECT_DOUBLE_EQ(f.w_arm_margin, 6);
  f.w_rate_reset_per = 3;
  f.w_arm_margin = 1;
  ASSERT_EQ(d.start(5), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_arm_margin, 1) << "no reset due: the terms stay";
  d.serv.cmpiserv_expr_margin = nullptr;
  d.loan.pl.pi_armp = nullptr;
  for (exprp e : {zero, six, neg}) free_expr_unlink(e);
}

// The yield-maintenance record's formulas answer the lockout, limit and penalty questions;
// amounts (the cap and the penalty) are per unit of the surviving share, the floor is not.
TEST(PrepayQuestions, LockoutsLimitsAndPenalties) {
  StartDeal d(CMO_ERRCHK_MODERATE);
  ymp y{};
  d.loan.pl.pi_ymp = &y;
  exprp one = cm_pars_expr_str(&d.deal, "1"), zero = cm_pars_expr_str(&d.deal, "0"),
        bal = cm_pars_expr_str(&d.deal, "80000"), pen = cm_pars_expr_str(&d.deal, "-0.01"),
        tiny = cm_pars_expr_str(&d.deal, "-0.00001");
  mb_work_fixed &f = d.loan.w.fx;
  f.w_pmt_scale = 0.5;
  f.w_per = 4;
  double io = 0;
  auto call = [&](int32_t code, double in) {
    io = in;
    int32_t r = -1;
    d.land([&] { r = cm_mb_user_1per_fcn(&d.deal, &d.loan.pl, &d.loan.block, code, &io, 0); });
    return r;
  };
  EXPECT_EQ(call(10, 0), 0) << "no PREPAY_LOCKOUT_WHEN";
  y.lockout_when = one;
  EXPECT_EQ(call(10, 0), 1);
  y.lockout_when = zero;
  EXPECT_EQ(call(10, 0), 0);
  EXPECT_EQ(call(11, 0), 0) << "no limit of type 0";
  EXPECT_DOUBLE_EQ(io, 0);
  y.limit_balance = y.limit_amount = bal;
  EXPECT_EQ(call(11, 0), 1);
  EXPECT_DOUBLE_EQ(io, 80000) << "the balance floor is not scaled";
  EXPECT_EQ(call(11, 1), 1);
  EXPECT_DOUBLE_EQ(io, 40000);
  call(11, 2);
  EXPECT_THAT(d.msg(), StartsWith("CM_MB_USER_1PER_FCN: Incorrect PREPLIMIT type"));
  y.ym_formula = tiny;
  EXPECT_EQ(call(12, 0), 0) << d.msg();
  EXPECT_DOUBLE_EQ(io, -0.000005);
  y.ym_formula = pen;
  call(12, 0);
  EXPECT_THAT(d.msg(), StartsWith("Deal DEFDEAL loan L1 prepaypenalty YM is negative (-0.010000) "));
  EXPECT_EQ(call(18, 1.0), 0);
  EXPECT_DOUBLE_EQ(io, 1.0) << "no DEFAULT_LOCKOUT_WHEN";
  d.serv.cmpiserv_expr_default_lockout = one;
  call(18, 1.0);
  EXPECT_DOUBLE_EQ(io, 0) << "defaults locked out";
  d.serv.cmpiserv_expr_default_lockout = nullptr;
  EXPECT_EQ(call(3, 70000), 0);
  EXPECT_DOUBLE_EQ(io, 0) << "no draws";
  d.loan.pl.pi_ymp = nullptr;
  for (exprp e : {one, zero, bal, pen, tiny}) free_expr_unlink(e);
}

// A DEF_STAT "F" loan is exempt from the period's rate; the exit of a period that was not
// switched into no activity, and the cap of a loan that is not a student loan, do nothing; a
// balloon does not extend in a run without extensions.
TEST(ModelHooks, ExemptionExitAndCap) {
  StartDeal d;
  auto call = [&](int32_t code, double *io) {
    int32_t r = -1;
    d.land([&] { r = cm_mb_user_1per_fcn(&d.deal, &d.loan.pl, &d.loan.block, code, io, 0); });
    return r;
  };
  EXPECT_EQ(call(28, nullptr), 0);
  d.serv.cmpiserv_flags |= CMO_SERV_LOAN_EXEMPT;
  EXPECT_EQ(call(28, nullptr), 1);
  cmo_noact_save flag;
  flag.counts[1] = 6;
  d.cfa.cfa_int_reduce_nrate = 2;
  EXPECT_EQ(call(27, nullptr), 0);
  EXPECT_EQ(call(27, &flag.saved), 0);
  EXPECT_EQ(d.cfa.cfa_int_reduce_nrate, 2) << "a record not saved changes nothing";
  EXPECT_EQ(call(30, nullptr), 0);
  d.loan.pl.pi_cmpiservp = nullptr;
  EXPECT_EQ(call(28, nullptr), 0) << "no servicing record";
  d.loan.pl.pi_cmpiservp = &d.serv;
  // The balloon period of a run without extensions: nothing extends.
  double share = 7;
  EXPECT_EQ(call(6, &share), 0);
  EXPECT_DOUBLE_EQ(share, 0);
  d.deal.coll.max_balloonext_months = 12;
  EXPECT_EQ(call(6, &share), 0) << "a run that allows extensions, with none to take";
  EXPECT_DOUBLE_EQ(share, 0);
}

void host(OCMO *, pool *, mb_work *) {}

// A loan-data reader that knows an NOI of 1,234.5 (scaled by the loan's payment scale) for loans
// with a loan-attribute record, and has none for others; it counts its calls.
int reader_calls = 0;
int32_t noi_reader(cmop, const pool *pip, const mb_work *w, int32_t number, const char *name,
                   int32_t scale, double *out, const char **, char *message) {
  ++reader_calls;
  EXPECT_EQ(number, -1);
  EXPECT_STREQ(name, "NOI");
  EXPECT_EQ(scale, 1);
  if (!pip->pi_loanattrp) {
    std::snprintf(message, CM_LOAN_FORECAST_MESSAGE_SIZE, "no NOI");
    return 1;
  }
  *out = 1234.5 * w->fx.w_pmt_scale;
  return 0;
}

// Installs the reader for a test and takes it away after.
struct ReaderInstalled {
  explicit ReaderInstalled(cm_loan_forecast_fn fn = &noi_reader) {
    reader_calls = 0;
    cm_set_loan_forecast_reader(fn);
  }
  ~ReaderInstalled() { cm_set_loan_forecast_reader(nullptr); }
};

// A period the host governs asks the host for its prepayment (type 100, raised as code 9) and
// takes up the block's default settings again: in a loan-level deal the block's default type
// and its default-speed vector's period value (the last entry past the vector); in every deal
// the severity by the period value of the block's severity vector, a percentage for severity
// types 0 and 1, or the block's scalar severity without a vector.
TEST(PeriodStart, HostGovernedPeriodTakesUpTheBlocksDefaultSettings) {
  struct Case {
    int32_t category;
    int16_t per;
    uint32_t sev_unit;
    bool sev_vector;
    uint8_t def_type;
    double def_rate, severity;
  };
  const Case cases[] = {
      {2, 2, 1, true, 12, 2.0, 0.5},    // WL: the block's type and speed of period 2
      {2, 5, 0, true, 12, 3.0, 0.6},    // past the vectors: their last entries
      {2, 2, 2, true, 12, 2.0, 50.0},   // a loss amount is no percentage
      {0, 2, 1, true, 0, 7.0, 0.5},     // not loan-level: the default settings stay
      {2, 2, 1, false, 12, 2.0, 0.35},  // no severity vector: the scalar severity
  };
  ReaderInstalled reader;
  for (const Case &t : cases) {
    SCOPED_TRACE(t.category * 100 + t.per * 10 + int(t.sev_unit));
    StartDeal d;
    mb_work_fixed &f = d.loan.w.fx;
    double speeds[] = {0, 1.0, 2.0, 3.0};
    d.loan.severity = {0, 40, 50, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    d.loan.block.mb_vseverity = t.sev_vector ? d.loan.severity.data() : nullptr;
    d.loan.block.hd.mb_vdefrate = speeds;
    d.loan.block.hd.mb_def_type = 12;
    d.loan.block.hd.mb_severity = 35;
    f.w_def_vlen = 3;
    f.w_sev_vlen = 3;
    f.w_def_unit = t.sev_unit;
    f.w_def_rate = 7.0;
    d.deal.run.deal_category = t.category;
    d.deal.run.govern_loancf_fcn = reinterpret_cast<void *>(&host);
    ASSERT_EQ(d.start(t.per), 0) << d.msg();
    EXPECT_EQ(f.w_prp_type, CMBS_PRP_HOST);
    EXPECT_EQ(f.w_def_type, t.def_type);
    EXPECT_DOUBLE_EQ(f.w_def_rate, t.def_rate);
    EXPECT_EQ(f.w_def_state, 2);
    EXPECT_DOUBLE_EQ(f.w_severity, t.severity);
  }
}

// In the balloon period of a governed loan with balloon-loss flags the balloon's default rate
// applies (entry 0 of the default vector, 30 percent, taken as it is); a loan without the
// flags keeps the rate the period has.
TEST(PeriodStart, HostGovernedBalloonPeriodTakesTheBalloonLoss) {
  ReaderInstalled reader;
  for (const uint8_t flags : {uint8_t{0}, uint8_t{3}}) {
    StartDeal d;
    mb_work_fixed &f = d.loan.w.fx;
    double speeds[] = {30.0, 1.0};
    d.loan.block.hd.mb_vdefrate = speeds;
    f.w_def_vlen = 1;
    f.w_balloon_per = 2;
    f.w_balloon_flags = flags;
    f.w_mdr = 0.01;
    d.deal.run.govern_loancf_fcn = reinterpret_cast<void *>(&host);
    ASSERT_EQ(d.start(2), 0) << d.msg();
    EXPECT_DOUBLE_EQ(f.w_mdr, flags ? 0.3 : 0.01) << int(flags);
  }
}

// The NOI forecast of the period: read for a governed loan or when the deal asks for NOI data,
// into w_noi (a loan without one keeps its value); why a loan has none is reported, with the
// reader's message, only when the deal asks for NOI data and checks errors of grade 1; without
// the interface layer's reader nothing can be read.
TEST(PeriodStart, NoiForecastOfThePeriod) {
  struct Case {
    const char *what;
    bool governed, asked, attributes, reader;
    int32_t errchk;
    double noi;
    const char *stop;
  } cases[] = {
      {"governed loan with a forecast", true, false, true, true, 0, 1234.5, nullptr},
      {"asked for, with a forecast", false, true, true, true, 1, 1234.5, nullptr},
      {"governed loan without one keeps its value", true, false, false, true, 1, 7, nullptr},
      {"asked for, unchecked", false, true, false, true, 0, 7, nullptr},
      {"neither asked nor governed", false, false, true, true, 1, 7, nullptr},
      {"asked for and checked", false, true, false, true, 1, 7, "no NOI"},
      {"no reader", true, false, true, false, 0, 7,
       "NOI forecasts of a loan period of the per-period"},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.what);
    ReaderInstalled reader(t.reader ? &noi_reader : nullptr);
    StartDeal d;
    loanattr la{};
    d.loan.pl.pi_loanattrp = t.attributes ? &la : nullptr;
    d.loan.w.fx.w_noi = 7;
    d.deal.run.govern_loancf_fcn = t.governed ? reinterpret_cast<void *>(&host) : nullptr;
    d.deal.coll.noi_flag = t.asked;
    cm_thread_get_cmoerrp(&d.deal)->errchk_level = t.errchk;
    if (t.stop) {
      EXPECT_NE(d.start(1), 0);
      EXPECT_THAT(d.msg(), StartsWith(t.stop));
    } else {
      ASSERT_EQ(d.start(1), 0) << d.msg();
      EXPECT_DOUBLE_EQ(d.loan.w.fx.w_noi, t.noi);
    }
    cm_thread_get_cmoerrp(&d.deal)->errchk_level = 0;
    d.loan.pl.pi_loanattrp = nullptr;
  }
}

} // namespace
