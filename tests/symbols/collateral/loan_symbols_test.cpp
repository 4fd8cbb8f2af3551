// Tests of LOAN(), POOL() and ASSET(): the simple cash-flow items in run and static context from
// a loan set by hand, the shared steps (finishing, contributed scaling, survival divisions), the
// context and index errors, and the loan-level current month.
#include "symbols/collateral/loan_symbols.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/pik_terms.h"
#include "deal/runstate/run_fields.h"
#include "symbols/collateral/loan_fixture.h"
#include "symbols/collateral/simple_loan_symbols.h"
#include "symbols/functions/deal_callbacks.h"
#include "parser/front/arg_types.h"
#include "support/taking_trap.h"

namespace {

using ::testing::HasSubstr;

constexpr int32_t kLoanFcn = 1, kPoolFcn = 10;

// A loan in period 2 whose every amount differs from the others.
struct ProjectedLoan : LoanDeal {
  explicit ProjectedLoan(int32_t level = 0) : LoanDeal(level) {
    deal.losses_flag = 1;
    pip->pi_origbal = 2000;
    pip->pi_factor = 0.6;
    pip->pi_pct = 100;
    pip->pi_curpmt = 33;
    pip->pi_category = 13; // pseudo: payment-in-kind amounts and writedowns are reported
    serv->cmpiserv_n_units = 10;
    mb_work_fixed &w = work.fx;
    w.w_balance = 1000;
    w.w_def_bal[0] = 30;
    w.w_def_bal[1] = 20;
    w.w_forb_as_nonpbal = 1;
    w.w_cb_amt[2] = 5; // forborne outside the balance, and its defaulted part
    w.w_cb_def[2] = 3;
    w.w_gross_mrate = 0.01;
    w.w_unit_factor = 0.8;
    w.w_draw_mode = 1;
    w.w_draw_factor = 1500; // a credit line of 1500 of which 80 % is still open
    w.w_limit_factor = 0.8;
    w.w_exit_fee_amt = 7;
    w.w_curve_vlen = 1; // the payment-delinquency model is on
    w.w_curve_n = 2;
    w.w_cb_flags = 3; // the additional balance reduction and payment steps
    w.w_forb_method = 1;
    d.wad_prevbal = 1100;
    d.wad_prev_nonpbal = 40;
    d.wad_prev_forb_accum = 9;
    d.wad_perf_frac = 0.5;
    d.wad_sched_princ = 60;
    d.wad_prep_amt = 40;
    d.wad_addl_balred = 12;
    d.wad_addl_balred_forb = 2;
    d.wad_addl_pmt = 4;
    d.wad_pmt_delinq_bal = 21;
    d.wad_pmt_delinq_int = 22;
    d.wad_pmt_delinq_princ = 23;
    d.wad_pmt_delinq_int_rec = 24;
    d.wad_pmt_delinq_princ_rec = 25;
    vect(&mb::mb_vinterest, {0, 0, 55});
    vect(&mb::mb_vprincipal, {0, 0, 100});
    vect(&mb::mb_vcashflow, {0, 0, 155});
    vect(&mb::mb_vservfeeamt, {0, 0, 5});
    vect(&mb::mb_vlossprincipal, {0, 0, 8});
    vect(&mb::mb_vrecovprincipal, {0, 0, 3});
    vect(&mb::mb_vdraws, {0, 0, 11});
    vect(&mb::mb_vdefaultamt, {0, 0, 6});
    vect(&mb::mb_vdeferint, {0, 0, 1.5});
    vect(&mb::mb_vaccum_deferint, {0, 2, 2.5});
    vect(&mb::mb_vpikcurbal, {60, 70, 75});
    vect(&mb::mb_vpikcurpmt, {0, 0, 2});
    vect(&mb::mb_vpikcuramt, {0, 0, 1});
    vect(&mb::mb_vunrealized_writedownaccum, {0, 0, 13});
    vect(&mb::mb_vforb_amt, {0, 0, 4.5});
    vect(&mb::mb_vforb_recov, {0, 0, 1.25});
    vect(&mb::mb_vforb_accum, {0, 0, 17});
    vect(&mb::mb_vunadvanced_intloss, {0, 0, 0.5});
    vect(&mb::mb_vadvanced_princ, {0, 0, 2.5});
    vect(&mb::mb_vpending_recov, {0, 0, 0.75});
    run(2);
  }
  double sym(int32_t code, int32_t contributed = 0) {
    double v = -1;
    EXPECT_EQ(land([&] {
      v = cmo_eval_simple_pool_symnames(&deal, code, contributed, pip, state().cur_loan_mbp);
    }), 0) << code << ": " << msg();
    return v;
  }
};

struct Row {
  int32_t code;
  double run;    // in period 2 of the projection
  double parsed; // as parsed: original balance 2000 times factor 0.6, current payment 33
};

// Values worked out from the fixture: CURBAL is the performing balance 1000, the defaulted 30 +
// 20 and the AS_NONPBAL forbearance 5 + 3; the SCHAM_ items divide by the opening survival
// factor 0.5; CURPMT is 1100 * 0.01 + 60.
const Row kRows[] = {
    {1, 2000, 2000}, {2, 40, 0},      {3, 40, 0},      {4, 1058, 1200},   {5, 1140, 1200},
    {7, 2080, 1200}, {8, 2200, 1200}, {9, 80, 0},      {10, 55, 0},       {12, 60, 0},
    {13, 60, 0},     {14, 120, 0},    {16, 55, 0},     {17, 100, 0},      {18, 8, 0},
    {19, 3, 0},      {20, 5, 0},      {21, 142, 33},   {22, 71, 33},      {23, 11, 0},
    {24, 200, 0},    {25, 58, 0},     {26, 155, 0},    {27, 160, 0},      {28, 7, 0},
    {29, 75, 0},     {30, 2, 0},      {31, 1, 0},      {32, 70, 0},       {33, 6, 0},
    {34, 23, 0},     {35, 13, 0},     {36, 4.5, 0},    {37, 1.25, 0},     {38, 17, 0},
    {39, 9, 0},      {40, 0.5, 0},    {41, 2.5, 0},    {42, 0, 0},        {43, 10, 0},
    {44, 4, 0},      {45, 2.5, 0},    {46, 0, 0},      {47, 0, 0},        {48, 21, 0},
    {49, 24, 0},     {50, 25, 0},     {51, 22, 0},     {52, 0, 0},        {53, 0.75, 0},
    {54, 1.5, 0},    {55, 2.5, 0},    {56, 8, 10},     {57, 5, 10},       {58, 1, 1},
};

TEST(SimpleLoanSymbols, EveryItemInRunAndStaticContext) {
  for (const Row &r : kRows) {
    ProjectedLoan l;
    EXPECT_DOUBLE_EQ(l.sym(r.code), r.run) << cm_pool_symname(r.code) << " in the run";
    l.as_parsed();
    EXPECT_DOUBLE_EQ(l.sym(r.code), r.parsed) << cm_pool_symname(r.code) << " as parsed";
  }
}

TEST(SimpleLoanSymbols, BondValuesWaitForTheirRoutine) {
  for (int32_t code : {6, 11, 15}) {
    ProjectedLoan l;
    EXPECT_NE(l.land([&] { cmo_eval_simple_pool_symnames(&l.deal, code, 0, l.pip, &l.block); }),
              0);
    EXPECT_THAT(l.msg(), HasSubstr(std::string("LOAN(\"") + cm_pool_symname(code) +
                                   "\") is not supported yet"));
  }
}

TEST(SimpleLoanSymbols, ScheduledAmortisationSharesOfTheSurvivingLoan) {
  struct Case {
    double open_factor, init_factor, curbal;
  } cases[] = {
      {1e-10, 1.0, 0}, // below 1e-9 the opening share is 0
      {0.5, 0.0, 0},   // a loan that started with nothing left
      {0.5, 0.5, 4160}, // 2080 per unit of a loan started at half
  };
  for (const Case &c : cases) {
    ProjectedLoan l;
    l.d.wad_perf_frac = c.open_factor;
    l.serv->cmpiserv_init_surv_factor = c.init_factor;
    EXPECT_DOUBLE_EQ(l.sym(7), c.curbal) << c.open_factor << " " << c.init_factor;
  }
}

TEST(SimpleLoanSymbols, ContributedAmountsBySignSwapRateAndPoShare) {
  struct Case {
    int8_t kind;
    int32_t currency;
    double swap_rate, po_pct, curbal;
  } cases[] = {
      {2, 0, 0, 100, -1058},  // SHORT
      {2, 0, 0, 50, -529},    // SHORT with half the principal
      {1, 0, 0, 100, 0},      // FOR_REF_ONLY
      {0, 3, 2.0, 100, 2116}, // CURRENCY ... AT 2.0
  };
  for (const Case &c : cases) {
    ProjectedLoan l;
    l.deal.syms.contributed_cf = 1;
    l.serv->cmpiserv_ref_kind = c.kind;
    l.serv->cmpiserv_swap_currency = c.currency;
    l.serv->cmpiserv_swap_rate = c.swap_rate;
    l.pip->pi_pct = c.po_pct;
    EXPECT_DOUBLE_EQ(l.sym(4, 1), c.curbal) << int(c.kind);
    EXPECT_DOUBLE_EQ(l.sym(4, 0), 1058) << "without the contributed form";
  }
}

TEST(SimpleLoanSymbols, NearZeroAmountsAgainstTheTolerance) {
  for (double tol : {0.0, 1e-9}) {
    ProjectedLoan l;
    l.deal.syms.near_zero_tol = tol;
    l.d.wad_prep_amt = 4e-5;
    l.work.fx.w_balance = 0.0004;
    l.work.fx.w_def_bal[0] = l.work.fx.w_def_bal[1] = 0;
    l.work.fx.w_forb_as_nonpbal = 0;
    EXPECT_DOUBLE_EQ(l.sym(2), tol > 0 ? 4e-5 : 0) << tol;
    EXPECT_DOUBLE_EQ(l.sym(4), tol > 0 ? 0.0004 : 0) << tol;
  }
}

TEST(SimpleLoanSymbols, LossItemsAreZeroWithoutLosses) {
  for (int32_t code : {18, 19, 20, 23, 36, 37, 38, 39, 40, 41, 53}) {
    ProjectedLoan l;
    l.deal.losses_flag = 0;
    EXPECT_EQ(l.sym(code), 0) << cm_pool_symname(code);
  }
}

TEST(SimpleLoanSymbols, EdgesOfThePeriodAndTheDrawLine) {
  ProjectedLoan l;
  l.run(0);
  EXPECT_EQ(l.sym(32), 0) << "no period before the first";
  l.run(1);
  EXPECT_EQ(l.sym(32), 60) << "element 0 of the PIK balance";
  l.run(2);
  l.work.fx.w_balance = 5000;
  EXPECT_EQ(l.sym(24), 0) << "DRAWAVAIL is never negative";
  l.as_parsed();
  l.pip->pi_loanattrp = nullptr;
  EXPECT_EQ(l.sym(24), 0);
}

// The payment-in-kind items of a loan that is not pseudo follow its pays-in-kind flag, not its
// PIK record: a record without the flag (left by a PIK keyword whose error was taken) reads 0,
// the flag reads the block (PIKBAL 75, PIKPMT 2, PIKAMT 1, PREV_PIKBAL 70) with or without one.
TEST(SimpleLoanSymbols, PikItemsFollowThePaysInKindFlag) {
  constexpr uint32_t kWritedown = 0x200; // another bit of the same flag word
  struct Case {
    const char *why;
    bool record;
    uint32_t flags;
    double pikbal, pikpmt, pikamt, prev_pikbal;
  } cases[] = {
      {"the flag alone", false, CMO_SERV_PAYS_IN_KIND, 75, 2, 1, 70},
      {"the flag and the record", true, CMO_SERV_PAYS_IN_KIND | kWritedown, 75, 2, 1, 70},
      {"a record without the flag", true, 0, 0, 0, 0, 0},
      {"another bit of the word", false, kWritedown, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ProjectedLoan l;
    l.pip->pi_category = 0;
    if (c.record) {
      ASSERT_NE(cm_make_pik(&l.deal, l.serv), nullptr);
    }
    l.serv->cmpiserv_flags = c.flags;
    EXPECT_DOUBLE_EQ(l.sym(29), c.pikbal);
    EXPECT_DOUBLE_EQ(l.sym(30), c.pikpmt);
    EXPECT_DOUBLE_EQ(l.sym(31), c.pikamt);
    EXPECT_DOUBLE_EQ(l.sym(32), c.prev_pikbal);
  }
}

// The run items that depend on a feature of the loan read 0 while the feature is off: the
// payment-delinquency amounts without either count of the delinquency model, DRAWAVAIL without
// draws, ADDL_BALRED and ADDL_PMT without their step, and CURBAL leaves the forbearance out
// when it is not carried as a non-principal balance.
TEST(SimpleLoanSymbols, FeatureItemsFollowTheirSwitches) {
  struct Case {
    const char *why;
    void (*off)(mb_work_fixed &);
    int32_t code;
    double value;
  } cases[] = {
      {"no delinquency rates", [](mb_work_fixed &w) { w.w_curve_vlen = 0; }, 48, 0},
      {"no delinquency curve", [](mb_work_fixed &w) { w.w_curve_n = 0; }, 34, 0},
      {"no draws", [](mb_work_fixed &w) { w.w_draw_mode = 0; }, 24, 0},
      {"the line half closed", [](mb_work_fixed &w) { w.w_limit_factor = 0.4; }, 24, 0},
      {"no balance-reduction step", [](mb_work_fixed &w) { w.w_cb_flags = 2; }, 43, 0},
      {"no additional-payment step", [](mb_work_fixed &w) { w.w_cb_flags = 1; }, 44, 0},
      {"the other step only", [](mb_work_fixed &w) { w.w_cb_flags = 1; }, 43, 10},
      {"forbearance in the balance", [](mb_work_fixed &w) { w.w_forb_as_nonpbal = 0; }, 4, 1050},
  };
  for (const Case &c : cases) {
    ProjectedLoan l;
    c.off(l.work.fx);
    EXPECT_DOUBLE_EQ(l.sym(c.code), c.value) << c.why;
  }
}

TEST(SimpleLoanSymbols, StaticOptintAsksTheRunForOptimalInterest) {
  ProjectedLoan l;
  l.as_parsed();
  EXPECT_EQ(l.sym(10), 0);
  EXPECT_EQ(l.deal.run.cmo_need_optimalint, 1);
}

TEST(SimpleLoanSymbols, ReremicAndSellCollatWarningsKeepTheValue) {
  ProjectedLoan l(10);
  TakingTrap trap(&l.deal, true);
  l.deal.deal_name = "D1";
  l.deal.syms.sell_collat_eval = 1;
  EXPECT_DOUBLE_EQ(l.sym(16), 55);
  EXPECT_TRUE(trap.took(
      "For deal D1, LOAN(\"INT\") is not supported in expression for \"pay: SELL_COLLAT\" "));
  l.as_parsed();
  l.pip->pi_cmop = &l.deal; // stands for a child deal
  EXPECT_DOUBLE_EQ(l.sym(4), 1200);
  EXPECT_EQ(trap.messages.size(), 1u) << "CURBAL warns of nothing";
  EXPECT_DOUBLE_EQ(l.sym(7), 1200);
  EXPECT_TRUE(trap.took(
      "For deal D1, LOAN(\"SCHAM_CURBAL\") in DEFINE COLLAT is not valid for re-remic collateral "));
}

TEST(SimpleLoanSymbols, UnsetOriginalBalanceReadsZeroFromThenOn) {
  ProjectedLoan l;
  l.as_parsed();
  l.pip->pi_origbal = CMO_PI_UNSET_DBL;
  l.pip->pi_factor = CMO_PI_UNSET_DBL;
  EXPECT_EQ(l.sym(4), 0);
  EXPECT_EQ(l.pip->pi_origbal, 0);
  EXPECT_EQ(l.pip->pi_factor, 1.0);
}

TEST(SimpleLoanSymbols, CodesOutsideTheSimpleRangeAreRefused) {
  ProjectedLoan l;
  EXPECT_NE(l.land([&] { cmo_eval_simple_pool_symnames(&l.deal, 0, 0, l.pip, &l.block); }), 0);
  EXPECT_THAT(l.msg(), HasSubstr("Bad LOAN()/POOL() argument 0"));
  TakingTrap trap(&l.deal);
  EXPECT_EQ(cmo_eval_simple_pool_symnames(&l.deal, 59, 0, l.pip, &l.block), 0);
  EXPECT_TRUE(trap.took("Bad LOAN()/POOL() argument 59"));
}

double pool_sym(ProjectedLoan &l, int32_t fcn, int32_t index, std::vector<double> args = {}) {
  double v = -1;
  l.land([&] {
    v = cmo_eval_pool_symnames(&l.deal, nullptr, fcn, 0, index, args.data(),
                               static_cast<int32_t>(args.size()));
  });
  return v;
}

TEST(LoanSymbolDispatch, ContextIndexesAndAttributes) {
  ProjectedLoan l;
  EXPECT_DOUBLE_EQ(pool_sym(l, kLoanFcn, 4), 1058);
  EXPECT_DOUBLE_EQ(pool_sym(l, kLoanFcn, 4, {7}), 1058) << "the argument is ignored";
  struct Case {
    int32_t fcn, index;
    const char *message;
  } refused[] = {
      {kLoanFcn, 58, "Bad LOAN()/POOL() argument 58"},
      {kLoanFcn, 184, "Bad LOAN()/POOL() argument 184"},
      {kLoanFcn, 59, "LOAN(\"AGE\") is not supported yet"},
      {kLoanFcn, 183, "LOAN(\"FORB_RECOV_FROM_CURPER\") is not supported yet"},
  };
  for (const Case &c : refused) {
    pool_sym(l, c.fcn, c.index);
    EXPECT_THAT(l.msg(), HasSubstr(c.message));
  }
  pool_sym(l, kLoanFcn, 36, {1});
  EXPECT_THAT(l.msg(), HasSubstr("LOAN(\"FORB_AMT\") is not supported yet"));
  l.state().cur_pip = nullptr;
  pool_sym(l, kLoanFcn, 59);
  EXPECT_THAT(l.msg(), HasSubstr("LOAN(\"AGE\") can be used only in collateral-context expressions."));
  pool_sym(l, kPoolFcn, 59);
  EXPECT_THAT(l.msg(), HasSubstr("POOL(\"AGE\") can be used only in collateral-context expressions."));
}

TEST(LoanSymbolDispatch, LoanMonth) {
  struct Case {
    bool run;
    int32_t wala, prefund_kind, prefund_mos, coll_age, since_issue, prefund_pers;
    double month;
  } cases[] = {
      {false, 10, 0, 0, 0, 0, 0, 10},
      {false, 10, 4, 3, 0, 0, 0, 10},  // age 10 - 3 prefund months, plus the prefund term
      {false, 10, 0, 0, 15, 12, 0, 13}, // the collateral is 3 months older than at issue
      {false, 10, 0, 0, 5, 12, 0, 10},
      {true, 10, 0, 0, 0, 0, 0, 12},    // period 2 of the run
      {true, 10, 4, 3, 0, 0, 2, 12},    // 7 + 2 + 3 while prefunding
      {true, 10, 0, 0, 15, 10, 0, 17},
  };
  for (const Case &c : cases) {
    ProjectedLoan l;
    l.pip->pi_wala = c.wala;
    l.pip->pi_gtpm_kind = static_cast<uint8_t>(c.prefund_kind);
    l.pip->pi_prefund_mos = c.prefund_mos;
    l.pip->pi_age_since_issue = c.since_issue;
    l.deal.syms.coll_age = c.coll_age;
    l.work.fx.w_age_since_issue = static_cast<int16_t>(c.since_issue);
    l.work.fx.w_prefund_pers = static_cast<int16_t>(c.prefund_pers);
    if (!c.run) l.as_parsed();
    EXPECT_DOUBLE_EQ(pool_sym(l, kLoanFcn, CMO_POOLSYM_LOAN_MONTH), c.month)
        << c.run << " " << c.wala << " " << c.coll_age << l.msg();
  }
}

} // namespace

namespace {

// Every refusal may come back (a trap takes it): each code then gives a value safely, in both
// contexts and without a current loan.
TEST(LoanSymbolDispatch, EveryCodeIsSafeWhenItsRefusalsComeBack) {
  ProjectedLoan l(CMO_ERRCHK_MODERATE);
  l.deal.syms.sell_collat_eval = 1;
  l.pip->pi_cmop = &l.deal;
  TakingTrap trap(&l.deal, true);
  for (int32_t pass = 0; pass < 3; ++pass) {
    if (pass == 1) l.as_parsed();
    if (pass == 2) l.state().cur_pip = nullptr;
    for (int32_t index = 0; index <= 1002; ++index)
      EXPECT_EQ(l.land([&] {
        cmo_eval_pool_symnames(&l.deal, nullptr, kLoanFcn, 1, index, nullptr, 0);
      }), 0) << index;
  }
}

} // namespace

namespace {

// LOAN("REMTERM") counts the remaining term down by the periods projected and LOAN("FREQ")
// gives payments per year; as parsed, an unset term reads 0 (and is stored), and FREQ fills the
// servicing record's payment interval it finds empty.
TEST(LoanSymbolDispatch, RemainingTermAndFrequency) {
  constexpr int32_t kRemterm = 104, kFreq = 119;
  const struct {
    bool run;
    int32_t remterm, pmts_per_year;
    double want_remterm, want_freq;
    int32_t stored_remterm, stored_freqmos;
  } cases[] = {
      {false, 120, 4, 120, 4, 120, 3},
      {false, CMO_PI_UNSET_INT, 12, 0, 12, 0, 1},
      {true, 120, 4, 118, 4, 120, 3},
      {true, 360, 12, 358, 12, 360, 1},
  };
  for (const auto &c : cases) {
    LoanDeal l;
    l.pip->pi_remterm = c.remterm;
    l.serv->cmpiserv_pmts_per_year = c.pmts_per_year;
    l.serv->cmpiserv_flags2 |= CMO_SERV_MADE_BY_SEASONED;
    if (c.run) l.run(2);
    else l.as_parsed();
    double remterm = -1, freq = -1;
    EXPECT_EQ(l.land([&] {
      remterm = cmo_eval_pool_symnames(&l.deal, nullptr, kLoanFcn, 0, kRemterm, nullptr, 0);
      freq = cmo_eval_pool_symnames(&l.deal, nullptr, kLoanFcn, 0, kFreq, nullptr, 0);
    }), 0) << l.msg();
    SCOPED_TRACE(std::to_string(c.run) + " " + std::to_string(c.remterm));
    EXPECT_EQ(remterm, c.want_remterm);
    EXPECT_EQ(freq, c.want_freq);
    EXPECT_EQ(l.pip->pi_remterm, c.stored_remterm);
    EXPECT_EQ(l.serv->cmpiserv_freqmos, c.stored_freqmos);
    if (!c.run) {
      EXPECT_EQ(l.serv->cmpiserv_flags2 & CMO_SERV_MADE_BY_SEASONED, 0u);
    }
  }
  LoanDeal l;
  l.pip->pi_cmop = &l.deal; // collateral backed by a child deal
  l.as_parsed();
  l.land([&] { cmo_eval_pool_symnames(&l.deal, nullptr, kLoanFcn, 0, kRemterm, nullptr, 0); });
  EXPECT_THAT(l.msg(), HasSubstr("is not supported yet"));
}

} // namespace
