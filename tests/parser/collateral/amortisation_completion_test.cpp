// The amortisation, penalty, group and payment phase of the pool completion: CONSTANT_PMT terms
// against the annuity formula, the checks of the amortisation type, CASH pools and their group,
// the XRS complement, the current payment and the seams of the next payment and prefunding.
#include "parser/collateral/amortisation_completion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "expr/parseval.h"
#include "parser/collateral/completion_phase_fixture.h"
#include "parser/collateral/level_payments.h"
#include "parser/features/pay_intervals.h"

namespace {

struct Phase : CompletionPhase {
  explicit Phase(int32_t level = 20, uint8_t file_kind = CMO_PARSE_DEAL_FILE)
      : CompletionPhase(cm_complete_amortisation, level, file_kind) {}
};

// The number of end-of-period payments that retire the balance, worked out here from the
// annuity formula n = -ln(1 - B r / P) / ln(1 + r).
double annuity_payments(double balance, double rate, double payment) {
  return -std::log(1.0 - balance * rate / payment) / std::log(1.0 + rate);
}

// The payment that retires the balance in n end-of-period payments.
double level_payment(double balance, double rate, int n) {
  return balance * rate / (1.0 - std::pow(1.0 + rate, -n));
}

// CONSTANT_PMT terms: the payment count of the annuity formula (end of period), times the
// payment interval, rounded half up short of a whole payment. 90000 paying 790 at 0.5 % a month
// retires in 169.04 payments; a beginning-of-period annuity would give 167.72.
TEST(AmortisationCompletion, ConstantPaymentTerm) {
  const struct Case {
    double balance;
    double wac; // with the servicing fee 0.25
    int32_t interval;
    double payment;
    int32_t expected;
    const char *why;
  } cases[] = {
      {100000, 5.75, 0, 599.55, 360, "a 30-year 6 % loan"},
      {90000, 5.75, 0, 790, 169, "169.04 payments, not 167.72"},
      {90000, 5.75, 1, 790, 169, "interval 1 is monthly"},
      {100000, 5.75, 3, level_payment(100000, 0.015, 20), 60, "20 quarterly payments"},
      {100000, -0.25, 0, 500, 300, "no rate: the remaining term"},
      {100000, 5.75, 0, 400, 300, "the payment does not cover the interest: the remaining term"},
  };
  for (const Case &k : cases) {
    Phase t;
    t.pip->pi_origbal = k.balance;
    t.pip->pi_wac = k.wac;
    char clause[64];
    std::snprintf(clause, sizeof clause, "CONSTANT_PMT (%.10f)", k.payment);
    ASSERT_EQ(t.amort(clause), 0) << t.d.msg();
    ASSERT_EQ(t.pip->pi_amort_type, CMO_AMORT_CONSTANT_PMT);
    t.serv()->cmpiserv_freqmos = k.interval;
    ASSERT_EQ(t.run(), 0) << t.d.msg();
    EXPECT_EQ(t.amort_record()->constant_pmt_remterm, k.expected) << k.why;
  }
  // The table's first two terms against the formula worked out here.
  EXPECT_NEAR(annuity_payments(100000, 0.005, 599.55), 360.0, 0.01);
  EXPECT_NEAR(annuity_payments(90000, 0.005, 790), 169.04, 0.005);
  EXPECT_NEAR(cm_calc_pool_remterm(nullptr, 90000, 0.005, 790), 169.04, 0.005);
  EXPECT_EQ(cm_calc_pool_remterm(nullptr, 1000, 0.0, 10), -1.0);
}

// A given term stays; the payment information of CONSTANT_PMT comes only from its record.
TEST(AmortisationCompletion, ConstantPaymentConflicts) {
  {
    Phase t;
    ASSERT_EQ(t.amort("CONSTANT_PMT (700 CUR_REMTERM 240)"), 0) << t.d.msg();
    t.run();
    EXPECT_EQ(t.amort_record()->constant_pmt_remterm, 240);
    EXPECT_TRUE(t.trap.messages.empty());
  }
  const std::string curpmt = "For deal TESTDEAL loan L1: AMORT CONSTANT_PMT can't have CURPMT";
  const std::string formula = "For deal TESTDEAL loan L1: AMORT CONSTANT_PMT can't have AMORT FORMULA";
  {
    Phase t;
    t.pip->pi_amort_type = CMO_AMORT_CONSTANT_PMT;
    t.c.curpmt = 650;
    t.run();
    EXPECT_EQ(t.count(curpmt), 1u);
  }
  {
    Phase t;
    t.pip->pi_amort_type = CMO_AMORT_CONSTANT_PMT;
    t.serv()->cmpiserv_expr_curpmt = expr_dummy_parser("(650)");
    t.serv()->cmpiserv_expr_amort = expr_dummy_parser("(1)");
    t.run();
    EXPECT_EQ(t.count(curpmt), 1u);
    EXPECT_EQ(t.count(formula), 1u);
  }
}

// MINPMT and MINPMT_PCT of ARM loans, SERIOUS; no check without an ARM record.
TEST(AmortisationCompletion, MinimumPaymentChecks) {
  const std::string needs_pct =
      "For deal TESTDEAL ARM loan L1: AMORT MINPMT requires ARM with MINPMT_PCT ";
  const std::string needs_amort = "For deal TESTDEAL loan L1: ARM with MINPMT_PCT requires AMORT MINPMT ";
  const struct Case {
    bool arm;
    uint8_t amort;
    bool pct_seen;
    int32_t level;
    const std::string *message; // nullptr: none
  } cases[] = {
      {true, CMO_AMORT_MINPMT, false, 1, &needs_pct},
      {true, CMO_AMORT_MINPMT, false, 0, nullptr},
      {true, CMO_AMORT_MINPMT, true, 1, nullptr},
      {true, CMO_AMORT_MIXED, true, 1, nullptr},
      {true, 0, true, 1, &needs_amort},
      {false, CMO_AMORT_MINPMT, false, 1, nullptr},
  };
  for (const Case &k : cases) {
    Phase t(k.level);
    pi_arm arm{};
    if (k.arm) t.pip->pi_armp = &arm;
    t.pip->pi_amort_type = k.amort;
    t.c.minpmt_pct_seen = k.pct_seen;
    t.run();
    t.pip->pi_armp = nullptr;
    if (k.message)
      EXPECT_EQ(t.count(*k.message), 1u) << int(k.amort);
    else
      EXPECT_TRUE(t.trap.messages.empty()) << int(k.amort) << " " << t.trap.messages.front();
  }
}

// In the deal file ORIG_BALLOON is the line's balloon; in an update file a record with balloon
// extensions needs it, else it is reported (SERIOUS) and set.
TEST(AmortisationCompletion, OriginalBalloon) {
  const std::string needs =
      "For non- REAL_COLLAT deal TESTDEAL loan L1 balloon extension requires ORIG_BALLOON in CDU";
  const struct Case {
    uint8_t file_kind;
    int32_t given;
    int32_t extensions;
    int32_t expected;
    size_t reports;
  } cases[] = {
      {CMO_PARSE_DEAL_FILE, 84, 0, 120, 0},
      {CMO_PARSE_UPDATE_FILE, 84, 2, 84, 0},
      {CMO_PARSE_UPDATE_FILE, 0, 2, 120, 1},
      {CMO_PARSE_UPDATE_FILE, 0, 0, 120, 0},
  };
  for (const Case &k : cases) {
    Phase t(20, k.file_kind);
    t.pip->pi_balloon = 120;
    loanattr *a = cm_pars_make_loanattrp(&t.d.deal, t.pip);
    a->la_orig_balloon = k.given;
    a->la_n_balloonext = k.extensions;
    t.run();
    EXPECT_EQ(a->la_orig_balloon, k.expected) << k.given;
    EXPECT_EQ(t.count(needs), k.reports) << k.given;
  }
}

// The full address joins address and city; a balloon loan of a REAL_COLLAT deal file gets a
// loan-attribute record.
TEST(AmortisationCompletion, FullAddressAndAttributeRecord) {
  Phase t;
  loanattr *a = cm_pars_make_loanattrp(&t.d.deal, t.pip);
  a->la_address = cmo_copy_text(&t.d.deal, "1 Main St");
  a->la_city = cmo_copy_text(&t.d.deal, "Springfield");
  t.run();
  EXPECT_STREQ(a->la_full_address, "1 Main St, Springfield");

  Phase r;
  r.d.deal.hdr.real_collat = 1;
  r.pip->pi_balloon = 84;
  r.run();
  ASSERT_NE(r.pip->pi_loanattrp, nullptr);
  EXPECT_EQ(r.pip->pi_loanattrp->la_orig_balloon, 84);
}

// Up to two CASH pools in a group: the first makes the CASH record, the second joins it, a third
// is fatal, or with collected errors the first pending message.
TEST(AmortisationCompletion, CashPoolsInTheirGroup) {
  const std::string third =
      "Loan C3 marked as CASH, but group 0 already has CASH collateral elements (loan C1 and "
      "loan C2)";
  for (bool collect : {false, true}) {
    Phase t;
    t.d.deal.coll.collect_errors = collect;
    pool *cash[4] = {t.add("C1"), t.add("C2"), t.add("C3"), t.add("C4")};
    for (pool *p : cash) {
      p->pi_category = CMO_POOL_CAT_CASH;
      t.run(p);
    }
    const cmo_group_cash *rec = t.d.deal.v_groups[0]->gp_cash.get();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->cash_pip, cash[0]);
    EXPECT_EQ(rec->cash_pip2, cash[1]);
    EXPECT_EQ(t.d.deal.coll.has_cash_collat, 1);
    if (collect) {
      EXPECT_TRUE(t.trap.messages.empty());
      EXPECT_EQ(t.d.deal.coll.pending_msg, third) << "only the first deferred message";
    } else {
      EXPECT_EQ(t.count(third), 1u);
      EXPECT_TRUE(t.trap.took("Loan C4 marked as CASH"));
    }
  }
  // Collateral mode 2 records no second CASH pool.
  Phase m;
  m.d.deal.coll.collat_mode_word = 2;
  pool *a = m.add("C1"), *b = m.add("C2"), *c = m.add("C3");
  for (pool *p : {a, b, c}) {
    p->pi_category = CMO_POOL_CAT_CASH;
    m.run(p);
  }
  EXPECT_EQ(m.d.deal.v_groups[0]->gp_cash->cash_pip2, nullptr);
  EXPECT_TRUE(m.trap.messages.empty());
}

// CASH_SUBACCOUNT_FRAC: the principal fraction completes the interest one; the two may exceed 1
// only by the relative tolerance of 1e-12.
TEST(AmortisationCompletion, CashSubaccountFractions) {
  const struct Case {
    double interest;
    double principal;
    double expected_principal;
    bool fatal;
  } cases[] = {
      {0.3, 0.0, 0.7, false},
      {0.0, 0.0, 1.0, false},
      {0.6, 0.5, 0.5, true},
      {0.5, 0.5000000000001, 0.5000000000001, false},
      {0.4, 0.6, 0.6, false},
  };
  for (const Case &k : cases) {
    Phase t;
    t.pip->pi_category = CMO_POOL_CAT_CASH;
    if (k.interest || k.principal) {
      cmpiserv *s = t.serv();
      s->cmpiserv_cash_subaccount_frac = cmo_alloc_vector<double>(&t.d.deal, 2);
      s->cmpiserv_cash_subaccount_frac[0] = k.interest;
      s->cmpiserv_cash_subaccount_frac[1] = k.principal;
    }
    t.run();
    ASSERT_NE(t.pip->pi_cmpiservp, nullptr);
    ASSERT_NE(t.pip->pi_cmpiservp->cmpiserv_cash_subaccount_frac, nullptr);
    EXPECT_DOUBLE_EQ(t.pip->pi_cmpiservp->cmpiserv_cash_subaccount_frac[1], k.expected_principal) << k.interest;
    EXPECT_EQ(t.trap.took("For CASH pool L1 CASH_SUBACCOUNT_FRAC (INTEREST+PRINCIPAL) of "
                          "1.1000000000 exceeds 1. "),
              k.fatal)
        << k.interest;
  }
}

// Old XRS syntax: XRS_PO 0.2 and XRS_IO 0.1 leave 0.7 to the middle strip; the numbered syntax
// keeps what was given.
TEST(AmortisationCompletion, XrsComplement) {
  for (bool old_syntax : {true, false}) {
    Phase t;
    t.pip->pi_xrs_frac = cmo_alloc_vector<double>(&t.d.deal, CMO_PI_XRS_SLOTS);
    t.pip->pi_xrs_frac[0] = 0.2;
    t.pip->pi_xrs_frac[2] = 0.1;
    t.c.xrs_old = old_syntax;
    t.run();
    EXPECT_DOUBLE_EQ(t.pip->pi_xrs_frac[0], 0.2);
    EXPECT_DOUBLE_EQ(t.pip->pi_xrs_frac[1], old_syntax ? 0.7 : 0.0);
    EXPECT_DOUBLE_EQ(t.pip->pi_xrs_frac[2], 0.1);
  }
}

// The current payment. A given 0 outside an interest-only period is kept as 1e-20; in the deal
// file a CURPMT during a running interest-only period goes to the amortisation record and the
// pool's current payment ends at 0; in an update file the pool keeps the value.
TEST(AmortisationCompletion, CurrentPayment) {
  const struct Case {
    uint8_t file_kind;
    int32_t noamort;      // months before amortisation (the age is 60)
    int with_phase;
    double curpmt;        // of the line
    double before;        // pi_curpmt before the phase
    double expected;
    double amort_curpmt;  // in the amortisation record; -1: no record
    const char *why;
  } cases[] = {
      {CMO_PARSE_DEAL_FILE, 0, 1, 0.0, 0.0, 1e-20, -1, "no interest-only period"},
      {CMO_PARSE_DEAL_FILE, 0, 1, 650.0, 0.0, 650.0, -1, "no interest-only period"},
      {CMO_PARSE_DEAL_FILE, 30, 1, 650.0, 0.0, 650.0, -1, "interest-only period over"},
      {CMO_PARSE_DEAL_FILE, 120, 0, 650.0, 0.0, 650.0, -1, "not a line with its phase"},
      {CMO_PARSE_DEAL_FILE, 120, 1, 500.0, 0.0, 0.0, 500.0, "deal file, period running"},
      {CMO_PARSE_UPDATE_FILE, 120, 1, 450.0, 300.0, 450.0, 300.0, "update, period running"},
      {CMO_PARSE_UPDATE_FILE, 120, 1, 450.0, 0.0, 450.0, CMO_PI_UNSET_DBL, "no earlier payment"},
      {CMO_PARSE_DEAL_FILE, 0, 1, CMO_PI_UNSET_DBL, 321.0, 321.0, -1, "no CURPMT"},
  };
  for (const Case &k : cases) {
    Phase t(20, k.file_kind);
    t.pip->pi_noamort_mos = k.noamort;
    t.pip->pi_curpmt = k.before;
    t.c.with_phase = k.with_phase;
    t.c.curpmt = k.curpmt;
    ASSERT_EQ(t.run(), 0) << t.d.msg();
    EXPECT_EQ(t.pip->pi_curpmt, k.expected) << k.why;
    const cmpiserv *s = t.pip->pi_cmpiservp;
    if (k.amort_curpmt == -1) {
      EXPECT_TRUE(!s || !s->cmpiserv_amortp) << k.why;
      continue;
    }
    ASSERT_TRUE(s && s->cmpiserv_amortp) << k.why;
    EXPECT_EQ(s->cmpiserv_amortp->post_io_curpmt, k.amort_curpmt) << k.why;
    EXPECT_EQ(s->cmpiserv_amortp->post_io_curpmt_given, k.amort_curpmt > 0) << k.why;
  }
  // A current-payment formula gives the payment when the line gives none.
  Phase f;
  f.serv()->cmpiserv_expr_curpmt = expr_dummy_parser("(1)");
  f.run();
  EXPECT_EQ(f.pip->pi_curpmt, 1.0);
  // An update line on a loan past its interest-only months (24 of its 60) drops the post-IO
  // payment that the deal file's AMORT clause gave.
  Phase u;
  ASSERT_EQ(u.amort("NONE FOR 24 POST_IO_CURPMT 400 REGULAR;"), 0) << u.d.msg();
  ASSERT_EQ(u.amort_record()->post_io_curpmt, 400.0);
  ASSERT_EQ(u.amort_record()->post_io_curpmt_given, 1);
  u.d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
  u.c.curpmt = 700;
  u.run();
  EXPECT_EQ(u.amort_record()->post_io_curpmt, 0.0);
  EXPECT_EQ(u.pip->pi_curpmt, 700.0);
}

// With the deal's age ignored the book-value age is the original less the book-value term.
TEST(AmortisationCompletion, BookValueAgeWhenAgeIgnored) {
  Phase t;
  OCMOMISC_ALTERCOLLAT alter{};
  alter.altc_ignore_age = 1;
  t.d.deal.cmo_altercollatp = &alter;
  t.pip->pi_bv_remterm = 250;
  t.pip->pi_bv_wala = 7;
  t.run();
  t.d.deal.cmo_altercollatp = nullptr;
  EXPECT_EQ(t.pip->pi_bv_wala, 110);
}

// A loan without a next payment of its own takes the first payment after the deal's cut-off
// date (the payment-interval service counts it), and one paying less often than monthly also
// the second; a non-performing asset keeps its own and is reported when it is advanced.
TEST(AmortisationCompletion, NextPaymentFromCutoffDate) {
  constexpr int32_t kCutoff = 20240101;
  {
    Phase t(1);
    t.serv()->cmpiserv_non_performing = 1;
    t.serv()->cmpiserv_nextpay_mos = 2;
    t.d.deal.hdr.cutoff_date = kCutoff;
    t.run();
    EXPECT_EQ(t.count("NON_PERFORMING asset can't have advanced NEXT_PAYDATE"), 1u);
    EXPECT_EQ(t.trap.messages.size(), 1u) << "a non-performing asset keeps its next payment";
    EXPECT_EQ(t.pip->pi_cmpiservp->cmpiserv_nextpay_mos, 2);
  }
  for (uint8_t interval : {1, 3}) {
    // What the service gives for the same loan, on a twin.
    Phase twin;
    twin.serv()->cmpiserv_freqmos = interval;
    twin.serv()->cmpiserv_pmts_per_year = 12 / interval;
    int32_t first = 0, second = 0;
    twin.d.land([&] {
      first = cm_pi_nextpay_from_cutoff_date(&twin.d.deal, twin.pip, kCutoff, 0);
      second = cm_pi_nextpay_from_cutoff_date(&twin.d.deal, twin.pip, kCutoff, 1);
    });
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    Phase t;
    t.serv()->cmpiserv_freqmos = interval;
    t.serv()->cmpiserv_pmts_per_year = 12 / interval;
    t.run();
    EXPECT_EQ(t.pip->pi_cmpiservp->cmpiserv_nextpay_mos, 0) << "no cut-off date: nothing";
    t.d.deal.hdr.cutoff_date = kCutoff;
    t.run();
    const cmpiserv *s = t.pip->pi_cmpiservp;
    EXPECT_EQ(s->cmpiserv_nextpay_mos, first) << int(interval);
    EXPECT_TRUE(s->cmpiserv_flags & CMO_SERV_INFO);
    EXPECT_EQ(s->serv_next_pay_month2, interval > 1 ? second : 0) << int(interval);
  }
}

// A student loan cannot take the generic benefit-program list (fatal; the phase goes on when a
// trap takes it).
TEST(AmortisationCompletion, StudentLoanWithBenefitPrograms) {
  int student = 0, programs = 0; // stand-ins: the phase only asks whether each is there
  for (bool with_programs : {false, true}) {
    Phase t;
    t.serv()->cmpiserv_pistlp = reinterpret_cast<pistl *>(&student);
    if (with_programs) t.serv()->cmpiserv_bpp = &programs;
    t.c.curpmt = 0.0;
    t.run();
    t.serv()->cmpiserv_pistlp = nullptr;
    t.serv()->cmpiserv_bpp = nullptr;
    EXPECT_EQ(t.count("For deal TESTDEAL loan L1: STUDENT loan may not use generic "
                      "BENEFIT_PROGRAM"),
              with_programs ? 1u : 0u);
    EXPECT_EQ(t.pip->pi_curpmt, 1e-20) << "the phase went on to the current payment";
  }
}

// The prepayment-penalty checks: yield-maintenance codes (8, 9, 44, 76) need YM_FORMULA, which
// cannot stand with stage frequencies or day counts (fatal); a penalty code in the balloon
// periods of a balloon loan without the penalty options is reported at EXTENDED with the
// period and its loan date. The deal settles 20240115 and the loan is 60 months old, so loan
// month m falls m - 60 months after January 2024, on the loan's pay day (the 1st): month 2 is
// 03/01/2019 (58 months before January 2024), month 3 04/01/2019.
TEST(AmortisationCompletion, PrepaymentPenalties) {
  const std::string needs_formula = "PREPAY_FLAG with YM  requires YM_FORMULA ";
  const std::string var_freq =
      "For deal TESTDEAL loan L1 NEXTSTAGE with variable frequency could not be combined with "
      "YM_FORMULA";
  const std::string var_daycount =
      "For deal TESTDEAL loan L1 NEXTSTAGE with variable daycount could not be combined with "
      "YM_FORMULA";
  const std::string at_balloon =
      "For deal TESTDEAL  loan L1 PREPAY_FLAG is setting penalty for balloon period 2 "
      "(03/01/2019). Allowed only with EXTENDED_PENALTY_PERIOD or PENALTIES_ON_BALLOON_AMT";
  const std::string after_balloon =
      "For deal TESTDEAL  loan L1 PREPAY_FLAG is setting penalty for extended balloon period 3 "
      "(04/01/2019). Allowed only with EXTENDED_PENALTY_PERIOD or PENALTIES_ON_BALLOON_AMT";
  const struct Case {
    int32_t codes[4]; // periods 0 to 3
    bool formula;
    uint32_t serv_flags;
    int32_t balloon;  // 0: no balloon loan
    int32_t level;
    std::vector<const std::string *> messages;
    const char *why;
  } cases[] = {
      {{0, 8, 0, 0}, false, 0, 0, 20, {&needs_formula}, "YM without formula"},
      {{0, 0, 0, 76}, false, 0, 0, 20, {&needs_formula}, "MIN_YM_OR in the last period"},
      {{0, 4, 0, 0}, false, 0, 0, 20, {}, "a percentage needs no formula"},
      {{0, 8, 0, 0}, true, CMO_SERV_FREQ_BY_STAGE | CMO_SERV_DAYCOUNT_BY_STAGE, 0, 20,
       {&var_freq, &var_daycount}, "formula with stage conventions"},
      {{0, 0, 4, 0}, false, 0, 2, 12, {&at_balloon}, "penalty at the balloon"},
      {{0, 0, 0, 128}, false, 0, 2, 12, {&after_balloon}, "rule of 78 after the balloon"},
      {{0, 0, 4, 5}, false, 0, 2, 12, {&at_balloon}, "the first penalty period only"},
      {{0, 0, 2, 3}, false, 0, 2, 12, {}, "lock-out and defeasance charge no penalty"},
      {{0, 0, 4, 0}, false, CMO_SERV_EXT_PENALTY_PERIOD, 2, 12, {}, "EXTENDED_PENALTY_PERIOD"},
      {{0, 0, 4, 0}, false, CMO_SERV_PENALTIES_ON_BALLOON, 2, 12, {}, "PENALTIES_ON_BALLOON_AMT"},
      {{0, 0, 4, 0}, false, 0, 2, 10, {}, "below EXTENDED"},
      {{4, 0, 0, 0}, false, 0, 2, 12, {}, "penalty only before the balloon"},
      {{0, 0, 4, 0}, false, 0, 0, 12, {}, "no balloon loan"},
  };
  for (const Case &k : cases) {
    Phase t(k.level);
    t.d.deal.settle_date = t.d.deal.hdr.deal_file_settle_date = 20240115;
    int32_t codes[4];
    std::copy(std::begin(k.codes), std::end(k.codes), codes);
    ymp penalty{};
    penalty.ym_n = 3;
    penalty.ym_flags = codes;
    if (k.formula) penalty.ym_formula = expr_dummy_parser("(1)");
    t.pip->pi_ymp = &penalty;
    t.serv()->cmpiserv_flags |= k.serv_flags;
    t.pip->pi_balloon = k.balloon;
    t.pip->pi_balloon_sched = k.balloon > 0 ? 3 : CMO_BALLOON_NOT_BALLOON;
    t.run();
    t.pip->pi_ymp = nullptr;
    free_expr_unlink(penalty.ym_formula);
    ASSERT_EQ(t.trap.messages.size(), k.messages.size()) << k.why;
    for (size_t i = 0; i < k.messages.size(); ++i)
      EXPECT_EQ(t.trap.messages[i], *k.messages[i]) << k.why;
  }
}

// Which deals the balloon-penalty check holds to: without a control record those settled after
// 19980430 (after 20000430 for a deal file whose first line begins with a colon); with one,
// those whose control record is dated after 20070425. A REAL_COLLAT deal says so.
TEST(AmortisationCompletion, BalloonPenaltyCheckByDealDate) {
  const struct Case {
    int32_t settle;
    uint8_t colon;
    int32_t ctrlno_date; // 0: no control record
    uint8_t real_collat;
    const char *want;    // the message's head, "" for none
  } cases[] = {
      {19980501, 0, 0, 0, "For deal TESTDEAL  loan L1 PREPAY_FLAG"},
      {19980430, 0, 0, 0, ""},
      {19990101, 1, 0, 0, ""},
      {20000501, 1, 0, 0, "For deal TESTDEAL  loan L1 PREPAY_FLAG"},
      {20240115, 0, 20070425, 0, ""},
      {19900101, 0, 20070426, 0, "For deal TESTDEAL  loan L1 PREPAY_FLAG"},
      {20240115, 0, 0, 1, "For deal TESTDEAL with REAL_COLLAT loan L1 PREPAY_FLAG"},
  };
  for (const Case &k : cases) {
    Phase t(CMO_ERRCHK_EXTENDED);
    t.d.deal.settle_date = t.d.deal.hdr.deal_file_settle_date = k.settle;
    t.d.deal.hdr.cmo_colon_deal_file = k.colon;
    t.d.deal.ctrlno = k.ctrlno_date ? 1 : 0;
    t.d.deal.ctrlno_date = k.ctrlno_date;
    t.d.deal.hdr.real_collat = k.real_collat;
    int32_t codes[] = {0, 0, 4, 0};
    ymp penalty{};
    penalty.ym_n = 3;
    penalty.ym_flags = codes;
    t.pip->pi_ymp = &penalty;
    t.pip->pi_balloon = 2;
    t.pip->pi_balloon_sched = 3;
    t.run();
    t.pip->pi_ymp = nullptr;
    const std::string want = k.want;
    if (want.empty()) {
      EXPECT_TRUE(t.trap.messages.empty()) << k.settle << " " << k.ctrlno_date;
    } else {
      ASSERT_EQ(t.trap.messages.size(), 1u) << k.settle << " " << k.ctrlno_date;
      EXPECT_EQ(t.trap.messages[0].rfind(want, 0), 0u) << t.trap.messages[0];
    }
  }
}

// The prefunded loans.
TEST(AmortisationCompletion, PrefundedLoans) {
  {
    Phase t;
    t.pip->pi_gtpm_kind = 4;
    t.run();
    EXPECT_FALSE(t.trap.took("Prefund")) << "a prefunded loan is finished by the prefund reader";
  }
  {
    Phase t;
    t.pip->pi_gtpm_kind = 4;
    t.d.deal.hdr.real_collat = 1;
    t.d.deal.coll.latest_cdu_found = 1;
    t.run();
    EXPECT_TRUE(t.trap.messages.empty());
    EXPECT_EQ(t.c.cftype_flags & 1, 1) << "the update merge finishes it";
  }
}

} // namespace
