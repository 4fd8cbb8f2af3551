// The amortisation, penalty, group and payment phase of the pool completion: CONSTANT_PMT terms
// against the annuity formula, the checks of the amortisation type, CASH pools and their group,
// the XRS complement, the current payment and the seams of the next payment and prefunding.
#include "parser/collateral/amortisation_completion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deal/items/group_record.h"
#include "expr/parseval.h"
#include "parser/collateral/completion_phase_fixture.h"
#include "parser/collateral/pool_remterm.h"

namespace {

struct Phase : CompletionPhase {
  explicit Phase(int32_t level = 20, uint8_t file_kind = CMO_PARSE_DEAL_FILE)
      : CompletionPhase(cm_complete_amortisation, level, file_kind) {}
  pi_amort *amort() {
    cmpiserv *s = serv();
    if (!s->serv_amortp) s->serv_amortp = cmo_alloc_record<pi_amort>(&d.deal);
    return s->serv_amortp;
  }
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
    t.pip->pi_amort_type = CMO_AMORT_CONSTANT_PMT;
    t.serv()->cmpiserv_freqmos = k.interval;
    t.amort()->am_const_pmt = k.payment;
    t.amort()->am_term = -1;
    ASSERT_EQ(t.run(), 0) << t.d.msg();
    EXPECT_EQ(t.pip->pi_cmpiservp->serv_amortp->am_term, k.expected) << k.why;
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
    t.pip->pi_amort_type = CMO_AMORT_CONSTANT_PMT;
    t.amort()->am_term = 240;
    t.amort()->am_const_pmt = 700;
    t.run();
    EXPECT_EQ(t.pip->pi_cmpiservp->serv_amortp->am_term, 240);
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
      EXPECT_TRUE(!s || !s->serv_amortp) << k.why;
      continue;
    }
    ASSERT_TRUE(s && s->serv_amortp) << k.why;
    EXPECT_EQ(s->serv_amortp->am_curpmt, k.amort_curpmt) << k.why;
    EXPECT_EQ(s->serv_amortp->am_curpmt_given, k.amort_curpmt > 0) << k.why;
  }
  // A current-payment formula gives the payment when the line gives none.
  Phase f;
  f.serv()->cmpiserv_expr_curpmt = expr_dummy_parser("(1)");
  f.run();
  EXPECT_EQ(f.pip->pi_curpmt, 1.0);
  // An update line without an interest-only period drops a payment the record carried.
  Phase u(20, CMO_PARSE_UPDATE_FILE);
  u.amort()->am_curpmt = 400;
  u.amort()->am_curpmt_given = 1;
  u.c.curpmt = 700;
  u.run();
  EXPECT_EQ(u.pip->pi_cmpiservp->serv_amortp->am_curpmt, 0.0);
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

// The checks and seams of the next payment, the prefunded loans and the penalties.
TEST(AmortisationCompletion, NextPaymentPrefundAndPenaltySeams) {
  {
    Phase t(1);
    t.serv()->cmpiserv_non_performing = 1;
    t.serv()->cmpiserv_nextpay_mos = 2;
    t.d.deal.coll.cutoff_date = 20240101;
    t.run();
    EXPECT_EQ(t.count("NON_PERFORMING asset can't have advanced NEXT_PAYDATE"), 1u);
    EXPECT_FALSE(t.trap.took("cut-off")) << "a non-performing asset keeps its next payment";
  }
  {
    Phase t;
    t.d.deal.coll.cutoff_date = 20240101;
    t.run();
    EXPECT_TRUE(
        t.trap.took("Next payment from the cut-off date of loan L1 is not supported yet"));
  }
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
  {
    Phase t;
    ymp penalty{};
    t.pip->pi_ymp = &penalty;
    t.run();
    t.pip->pi_ymp = nullptr;
    EXPECT_TRUE(t.trap.took("Prepayment-penalty check of loan L1 is not supported yet"));
  }
}

} // namespace
