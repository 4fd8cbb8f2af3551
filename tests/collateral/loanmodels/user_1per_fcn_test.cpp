// The per-period loan callback as the calculator calls it: the step-code check, the deal clock
// borrowed for the loan's period and given back on every way out, the accrual-days override of
// the loan's attribute table, the set-up of the loan work area and the features it cannot arm
// yet, the deal's PREPAY script at code 8, the host's governance at code 9 and the period end of
// code 13.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/define/define_fixture.h"
#include "symbols/collateral/no_activity.h"
#include "symbols/scripts/prepay_debug.h"
#include "symbols/scripts/prepay_deal_scripts.h"
#include "symbols/scripts/script_loan.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A deal at deal period 40 of a run that starts at period 30, and one loan of six periods.
struct CallbackDeal : DefineDeal {
  ScriptLoan loan{6};
  CallbackDeal() : DefineDeal(0) {
    deal.clock.startper = 30;
    deal.curper = 40;
    deal.clock.collatper = 11;
    deal.curdate = 20270115;
  }
  ~CallbackDeal() {
    cm_free_wadp(&deal, &loan.w.w_wadp, 0);
    cm_free_prepay_scripts(&deal);
  }
  int call(int32_t code, int16_t per = 1, double *io = nullptr) {
    loan.w.fx.w_per = per;
    return land([&] { cm_mb_user_1per_fcn(&deal, &loan.pl, &loan.block, code, io, 0); });
  }
  // Defines DEFINE COLLAT AVG #N = 1 with its period values and weights kept in `vals` and
  // `weights` (eight periods each); NULL when the definition failed.
  definevar *collat_avg_of_one(std::vector<double> &vals, std::vector<double> &weights) {
    vals.assign(8, 0.0);
    weights.assign(8, 0.0);
    EXPECT_EQ(dispatch("DEFINE COLLAT AVG #N = 1\n"), 0) << msg();
    definevar *dv = deal.definevars;
    while (dv && dv->kind != CMO_DEFVAR_COLLAT) dv = dv->next;
    EXPECT_NE(dv, nullptr);
    if (!dv) return nullptr;
    dv->vvals = vals.data();
    dv->vweights = weights.data();
    return dv;
  }
  void expect_clock_unmoved() {
    EXPECT_EQ(deal.curper, 40);
    EXPECT_EQ(deal.clock.collatper, 11);
    EXPECT_EQ(deal.curdate, 20270115);
  }
};

TEST(LoanCallback, CodesOutsideTheTableAreABadStep) {
  for (int32_t code : {-1, 31, 1000}) {
    CallbackDeal d;
    EXPECT_NE(d.call(code), 0) << code;
    EXPECT_THAT(d.msg(), HasSubstr("CM_MB_USER_1PER_FCN: bad step")) << code;
    EXPECT_THAT(d.msg(), HasSubstr(std::to_string(code)));
    d.expect_clock_unmoved();
  }
}

// The override table (entries 1 to 13) indexed by mode: 1 the loan's age, 2 the deal period,
// 3 the collateral period. The deal period is the borrowed one: start 30 + loan period - 1.
TEST(LoanCallback, AccrualDaysOverrideOfTheAttributeTable) {
  struct Case {
    double mode;
    int32_t deal_per; // deal clock as the prologue sets it
    int32_t age;
    double adays;
    const char *why;
  } cases[] = {
      {1, 30, 4, 104, "mode 1: entry of the age"},
      {1, 30, 13, 113, "mode 1: the last entry"},
      {1, 30, 14, 0, "mode 1: beyond the table"},
      {1, 30, 0, 0, "mode 1: age 0 is no entry"},
      {2, 5, 0, 105, "mode 2: entry of the deal period"},
      {3, 31, 0, 102, "mode 3: collateral period 2"},
      {3, 29, 0, 1e-20, "mode 3: before the first collateral period, the given-days marker"},
      {0, 31, 4, 0, "no mode"},
      {4, 31, 4, 0, "unknown mode"},
  };
  for (const Case &c : cases) {
    CallbackDeal d;
    d.loan.pl.pi_loanattrp = cmo_alloc_record<loanattr>(&d.deal);
    loanattr &la = *d.loan.pl.pi_loanattrp;
    la.la_firstn_accrual_days = c.mode;
    for (int i = 0; i < 13; ++i) la.la_first_accrual_days[i] = 101 + i;
    EXPECT_DOUBLE_EQ(cm_loan_cb_attr_adays(&d.deal, &d.loan.pl, c.age, c.deal_per), c.adays)
        << c.why;
    cmo_release(&d.deal, d.loan.pl.pi_loanattrp);
    d.loan.pl.pi_loanattrp = nullptr;
  }
  CallbackDeal d;
  EXPECT_EQ(cm_loan_cb_attr_adays(&d.deal, &d.loan.pl, 4, 31), 0.0) << "no attribute record";
}

// The work area is made at the first set-up and kept for the work record's later runs.
TEST(LoanCallback, SetUpMakesTheWorkAreaOnce) {
  CallbackDeal d;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  wad *first = d.loan.w.w_wadp;
  ASSERT_NE(first, nullptr);
  first->wad_prevbal = 5;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  EXPECT_EQ(d.loan.w.w_wadp, first);
  d.expect_clock_unmoved();
}

// Features whose per-run state the set-up cannot arm yet stop the run by name.
TEST(LoanCallback, SetUpStopsAtFeaturesNotBuilt) {
  struct Case {
    const char *what;
    void (*arm)(CallbackDeal &);
  } cases[] = {
      {"Payment-month tests", [](CallbackDeal &d) { d.loan.pl.pi_cmpiservp->cmpiserv_flags |= 0x4000; }},
  };
  for (const Case &c : cases) {
    CallbackDeal d;
    cmpiserv serv{};
    d.loan.pl.pi_cmpiservp = &serv;
    c.arm(d);
    EXPECT_NE(d.call(USER_1PER_FCN_INIT, 0), 0) << c.what;
    EXPECT_THAT(d.msg(), StartsWith(std::string(c.what) +
                                     " of the per-period loan callback is not supported yet"));
    d.loan.pl.pi_cmpiservp = nullptr;
    d.deal.run.ocmo_cfassump = nullptr;
    cmo_release(&d.deal, d.loan.pl.pi_loanattrp);
  }
}

// Without a day count of its own a loan accrues 30/360: a month is 1/12 of the yearly rate, so
// the fractions equal the calculator's rate / 1200, at set-up and in a period. A servicing rate
// with step-ups of its own is not built.
TEST(LoanCallback, RateFractionsOfAThirtyThreeSixtyLoan) {
  CallbackDeal d;
  d.loan.w.fx.w_gross_rate = 6.5;
  d.loan.w.fx.w_serv_rate = 0.5;
  d.loan.w.fx.w_cur_date = 20270215;
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_RATE_FRAC, 0), 0) << d.msg();
  EXPECT_NEAR(d.loan.w.fx.w_gross_mrate, 6.5 / 1200, 1e-15);
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_SERV_FRAC, 0), 0) << d.msg();
  EXPECT_NEAR(d.loan.w.fx.w_serv_mrate, 0.5 / 1200, 1e-15);
  d.loan.w.fx.w_serv_mrate = 0;
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_SERV_FRAC, 2), 0) << d.msg();
  EXPECT_NEAR(d.loan.w.fx.w_serv_mrate, 0.5 / 1200, 1e-15);
  cmpiserv serv{};
  serv.cmpiserv_master_serv = 0.1;
  d.loan.pl.pi_cmpiservp = &serv;
  EXPECT_NE(d.call(USER_1PER_FCN_CURPER_SERV_FRAC, 2), 0);
  EXPECT_THAT(d.msg(), StartsWith("Servicing-fee formulas and MASTER_SERV fees of a loan period"));
  d.loan.pl.pi_cmpiservp = nullptr;
  d.expect_clock_unmoved();
}

// Code 8 runs the deal's own script for the loan's period: SMM 50 scales the base 10 CPR.
TEST(LoanCallback, PrepayScriptStepRunsTheDealsScript) {
  CallbackDeal d;
  ASSERT_EQ(d.dispatch("DEFINE PREPAY SCRIPT\n{\n SMM = 50\n CDR = SERIES 2 4 XEND\n}\n"), 0)
      << d.msg();
  for (int16_t per : {1, 2, 3}) {
    d.loan.w.fx.w_smm = 0;
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_PREPAYSCRIPT, per), 0) << d.msg();
    EXPECT_DOUBLE_EQ(d.loan.w.fx.w_smm, 0.05) << per;
    EXPECT_DOUBLE_EQ(d.loan.w.fx.w_def_rate, per == 1 ? 2.0 : 4.0) << per;
  }
  d.expect_clock_unmoved();
}

// A plain loan's period end closes quietly; with the script's cash-flow debug bit it needs
// the loan's work area. The period end of a no-activity period puts the saved counts back.
TEST(LoanCallback, PeriodEndOfAScriptLoan) {
  CallbackDeal d;
  cfassum cfa{};
  d.deal.run.ocmo_cfassump = &cfa;
  ASSERT_EQ(d.dispatch("DEFINE PREPAY SCRIPT\n{\n SMM = 50\n}\n"), 0) << d.msg();
  cmo_noact_save exit_flag;
  EXPECT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2, &exit_flag.saved), 0) << d.msg();
  EXPECT_EQ(d.call(USER_1PER_FCN_CURPER_ARREARAGE, 2, &exit_flag.saved), 0) << d.msg();
  d.deal.pps.prepayscript_debug_code = CM_PPSDBG_STORED;
  EXPECT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2, &exit_flag.saved), 0) << "bit 4 is off";
  d.deal.pps.prepayscript_debug_code = CM_PPSDBG_CF;
  EXPECT_NE(d.call(USER_1PER_FCN_CURPER_END, 2, &exit_flag.saved), 0);
  EXPECT_THAT(d.msg(), StartsWith("CM_DEBUG_PREPAYSCRIPT: wp->w_wadp is NULL"));
  d.deal.pps.prepayscript_debug_code = 0;
  exit_flag.saved = 1;
  exit_flag.counts[0] = 4;
  EXPECT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2, &exit_flag.saved), 0) << d.msg();
  EXPECT_EQ(cfa.cfa_ratemod.cfaratemod_nrate, 4) << "the saved count is back";
  EXPECT_EQ(exit_flag.saved, 0);
  d.deal.run.ocmo_cfassump = nullptr;
  d.expect_clock_unmoved();
}

// Only COLLAT define-variables are accumulated at the period end, into the loan's period; a
// plain one is not.
TEST(LoanCallback, PeriodEndAccumulatesOnlyCollateralVariables) {
  CallbackDeal d;
  ASSERT_EQ(d.dispatch("DEFINE #PLAIN = 5\n"), 0) << d.msg();
  EXPECT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2), 0) << d.msg();
  std::vector<double> vals, weights;
  definevar *dv = d.collat_avg_of_one(vals, weights);
  ASSERT_NE(dv, nullptr);
  EXPECT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2), 0) << d.msg();
  dv->vvals = dv->vweights = nullptr;
  EXPECT_EQ(vals, (std::vector<double>{0, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(weights, vals) << "one loan counted in period 2";
}

// A side run (bond values, scheduled WALs, redemption values) closes its periods without a
// trace: its collateral variables take nothing, and no close feature runs (an odd first period
// holds no interest back). The same loan outside a side run does both.
TEST(LoanCallback, SideRunPeriodEndLeavesNoTrace) {
  for (const bool side : {true, false}) {
    SCOPED_TRACE(side ? "side run" : "collateral run");
    CallbackDeal d;
    std::vector<double> vals, weights;
    definevar *dv = d.collat_avg_of_one(vals, weights);
    ASSERT_NE(dv, nullptr);
    cm_collat_run(&d.deal).side_run = side;
    EXPECT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2), 0) << d.msg();
    EXPECT_EQ(vals[2], side ? 0.0 : 1.0);
    cmpiserv serv{};
    serv.cmpiserv_firstpay_mos = 3; // an odd first period up to period 3
    d.loan.pl.pi_cmpiservp = &serv;
    std::vector<double> interest(8, 7.0), cash(8, 9.0);
    d.loan.block.mb_vinterest = interest.data();
    d.loan.block.mb_vcashflow = cash.data();
    EXPECT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2), 0) << d.msg();
    EXPECT_EQ(interest[2], side ? 7.0 : 0.0);
    EXPECT_EQ(cash[2], side ? 9.0 : 2.0);
    d.loan.block.mb_vinterest = d.loan.block.mb_vcashflow = nullptr;
    d.loan.pl.pi_cmpiservp = nullptr;
    dv->vvals = dv->vweights = nullptr;
  }
}

// A loan whose interest-reset day is not its pay day takes the coupon, rate fraction and
// payment held for the period's end, and spends them; a held value at or below 1e-20 sets 0.
// A loan that resets on its pay day, or has no reset day, keeps its values and what is held.
TEST(LoanCallback, PeriodEndAppliesTheValuesHeldForIt) {
  struct Case {
    const char *why;
    int32_t reset_day, pay_day;
    double held_coupon, held_frac, held_pmt;
    bool applied;
    double coupon, frac, pmt; // after the period end
  } cases[] = {
      {"reset day 15, pay day 1", 15, 0, 7.25, 0.006, 900.0, true, 7.25, 0.006, 900.0},
      {"a held 1e-21 stands for 0", 15, 0, 1e-21, 1e-20, 0.0, true, 0.0, 0.0, 500.0},
      {"nothing held", 15, 0, 0.0, 0.0, 0.0, true, 6.5, 0.005, 500.0},
      {"resets on its pay day", 15, 15, 7.25, 0.006, 900.0, false, 6.5, 0.005, 500.0},
      {"no reset day", 0, 0, 7.25, 0.006, 900.0, false, 6.5, 0.005, 500.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    CallbackDeal d;
    ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
    d.loan.pl.pi_loanattrp = cmo_alloc_record<loanattr>(&d.deal);
    d.loan.pl.pi_loanattrp->la_int_reset_day = c.reset_day;
    d.loan.pl.pi_loanattrp->la_payday = c.pay_day;
    mb_work_fixed &f = d.loan.w.fx;
    f.w_gross_rate = 6.5;
    f.w_gross_mrate = 0.005;
    f.w_pmt = 500.0;
    wad &m = *d.loan.w.w_wadp;
    m.wad_pending_coupon = c.held_coupon;
    m.wad_pending_rate_frac = c.held_frac;
    m.wad_pending_payment = c.held_pmt;
    EXPECT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2), 0) << d.msg();
    EXPECT_DOUBLE_EQ(f.w_gross_rate, c.coupon);
    EXPECT_DOUBLE_EQ(f.w_gross_mrate, c.frac);
    EXPECT_DOUBLE_EQ(f.w_pmt, c.pmt);
    const double left[3] = {m.wad_pending_coupon, m.wad_pending_rate_frac, m.wad_pending_payment};
    const double held[3] = {c.held_coupon, c.held_frac, c.held_pmt};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(left[i], c.applied ? 0.0 : held[i]) << i;
    cmo_release(&d.deal, d.loan.pl.pi_loanattrp);
    d.loan.pl.pi_loanattrp = nullptr;
  }
}

} // namespace

namespace {

// A loan whose next payment is ahead pays no interest in cash up to one payment interval before
// it: a monthly loan with its next payment in period 4 loses periods 1 to 3; a quarterly one with
// its next payment in period 6 loses periods 1 to 3 and pays in 4 and 5.
TEST(LoanCallback, PeriodEndHoldsInterestBeforeTheNextPayment) {
  struct Case {
    const char *why;
    int32_t next, months;
    bool nonmonthly;
    int16_t per;
    bool held;
  } cases[] = {
      {"monthly, before", 4, 1, false, 3, true},
      {"monthly, the payment period", 4, 1, false, 4, false},
      {"quarterly, before the interval", 6, 3, true, 3, true},
      {"quarterly, within the interval", 6, 3, true, 4, false},
      {"quarterly, within the interval", 6, 3, true, 5, false},
  };
  for (const Case &k : cases) {
    CallbackDeal d;
    cmpiserv serv{};
    serv.cmpiserv_nextpay_mos = k.next;
    d.loan.pl.pi_cmpiservp = &serv;
    d.loan.w.fx.w_nonmonthly = k.nonmonthly;
    d.loan.w.fx.w_months_per_pay = static_cast<int16_t>(k.months);
    std::vector<double> interest(8, 50.0), cash(8, 80.0), serv_fee(8, 5.0);
    d.loan.block.mb_vinterest = interest.data();
    d.loan.block.mb_vcashflow = cash.data();
    d.loan.block.mb_vservfeeamt = serv_fee.data();
    EXPECT_EQ(d.call(USER_1PER_FCN_CURPER_END, k.per), 0) << d.msg();
    EXPECT_DOUBLE_EQ(interest[k.per], k.held ? 0.0 : 50.0) << k.why;
    EXPECT_DOUBLE_EQ(cash[k.per], k.held ? 30.0 : 80.0) << k.why;
    EXPECT_DOUBLE_EQ(serv_fee[k.per], k.held ? 0.0 : 5.0) << k.why;
    d.loan.block.mb_vinterest = d.loan.block.mb_vcashflow = d.loan.block.mb_vservfeeamt = nullptr;
    d.loan.pl.pi_cmpiservp = nullptr;
  }
}

// The host's governance function (code 9) sets the loan's rates for the period. A rate it leaves
// at -999999 is converted from the unit and speed it set: 12 CPR is 1 - 0.88^(1/12) a month and
// 6 CDR 1 - 0.94^(1/12); the converted prepayment becomes a given rate ('F'), the default a
// given monthly rate ('^').
struct HostCall {
  static inline int calls = 0;
  static inline bool leave_rates = false;
  static void govern(OCMO *, pool *, mb_work *w) {
    ++calls;
    if (leave_rates) {
      w->fx.w_prp_type = CMO_PRP_CPR;
      w->fx.w_prp_rate = 12.0;
      w->fx.w_smm = -999999.0;
      w->fx.w_def_type = 2; // CDR
      w->fx.w_def_rate = 6.0;
      w->fx.w_mdr = -999999.0;
    } else {
      w->fx.w_prp_type = 'F';
      w->fx.w_smm = 0.02;
    }
  }
};

TEST(LoanCallback, HostGovernanceSetsThePeriodRates) {
  struct Case {
    bool leave_rates;
    uint8_t prp_type, def_type;
    double smm, mdr;
  } cases[] = {
      {false, 'F', 0, 0.02, 0.0},
      {true, 'F', '^', 1 - std::pow(0.88, 1 / 12.0), 1 - std::pow(0.94, 1 / 12.0)},
  };
  for (const Case &c : cases) {
    CallbackDeal d;
    HostCall::calls = 0;
    HostCall::leave_rates = c.leave_rates;
    d.deal.run.govern_loancf_fcn = reinterpret_cast<void *>(&HostCall::govern);
    d.loan.w.fx.w_prp_type = 100;
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_GOVERN_LOANCF, 3), 0) << d.msg();
    EXPECT_EQ(HostCall::calls, 1);
    EXPECT_EQ(d.loan.w.fx.w_prp_type, c.prp_type);
    EXPECT_EQ(d.loan.w.fx.w_def_type, c.def_type);
    EXPECT_NEAR(d.loan.w.fx.w_smm, c.smm, 1e-15);
    EXPECT_NEAR(d.loan.w.fx.w_mdr, c.mdr, 1e-15);
    d.expect_clock_unmoved();
  }
}

// The host is not asked for a phase loan without a balance or a payment of at least 0.01, nor
// inside a nested present-value run; without a governance function the step is fatal.
TEST(LoanCallback, HostGovernanceSkippedOrMissing) {
  struct Case {
    const char *what;
    double balance, pmt;
    uint8_t pv_mode;
  } cases[] = {
      {"phase loan with a balance of 0.005", 0.005, 100.0, 0},
      {"phase loan without a payment", 1000.0, 0.0, 0},
      {"nested present-value run", 1000.0, 100.0, 2},
  };
  for (const Case &c : cases) {
    CallbackDeal d;
    cmpiserv serv{};
    int phases = 0;
    serv.cmpiserv_phasep = c.pv_mode ? nullptr : &phases;
    d.loan.pl.pi_cmpiservp = &serv;
    d.loan.w.fx.w_balance = c.balance;
    d.loan.w.fx.w_pmt = c.pmt;
    d.deal.run.class_pv_mode = c.pv_mode;
    HostCall::calls = 0;
    d.deal.run.govern_loancf_fcn = reinterpret_cast<void *>(&HostCall::govern);
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_GOVERN_LOANCF, 3), 0) << d.msg();
    EXPECT_EQ(HostCall::calls, 0) << c.what;
    d.loan.pl.pi_cmpiservp = nullptr;
  }
  CallbackDeal d;
  EXPECT_NE(d.call(USER_1PER_FCN_CURPER_GOVERN_LOANCF, 3), 0);
  EXPECT_THAT(d.msg(), HasSubstr("CM_MB_USER_1PER_FCN: Null cmo_opinfo_govern_loancf_fcn"));
  d.expect_clock_unmoved();
}

} // namespace
