// Balloon extensions of a loan through the per-period loan callback: the run's first extension
// at set-up (code 0), the test of the balloon period (code 6) and the extension (code 7), under
// the deal's longest total extension, with the scenario's or the loan's contracted table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "collateral/loanmodels/loan_cb_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr int16_t kBalloon = 10;

// A loan of 1,000 at 6 percent with its balloon in period 10 and a remaining term of 24, and
// the scenario's extensions: 12 months interest only with a 0.5 step-up and a 1 percent fee,
// then 6 months on the loan's schedule for half the balance.
struct ExtDeal : LoanDeal {
  explicit ExtDeal(int32_t max = 18) {
    deal.coll.max_balloonext_months = max;
    cfa.cfa_n_balloon_extensions = 2;
    cfa.cfa_vballoon_extensions[0] = {12, 2, 100.0, 0.5, 1.0, 1, -1, 0};
    cfa.cfa_vballoon_extensions[1] = {6, 99, 50.0, 0.0, 0.0, 0, -1, 0};
    f().w_balloon_per = kBalloon;
    f().w_balance = 1000;
    f().w_gross_rate = 6.0;
    f().w_arm_margin = 2.0;
    f().w_arm_life_cap = 11.0;
    f().w_amort_type = 1;
  }
  int setup() { return call(USER_1PER_FCN_INIT, 0); }
  // The share that extends at period `per`, or -1 when the loan does not extend.
  double test(int16_t per) {
    double share = 7;
    int32_t r = -1;
    loan.w.fx.w_per = per;
    EXPECT_EQ(land([&] {
                r = cm_mb_user_1per_fcn(&deal, &loan.pl, &loan.block,
                                        USER_1PER_FCN_CURPER_BALLOONEXT_TEST, &share, 0);
              }),
              0)
        << msg();
    return r == 1 ? share : -1;
  }
  int extend(int16_t per) { return call(USER_1PER_FCN_CURPER_BALLOONEXT_AMORT, per); }
};

// Two entries of 12 and 6 months under a maximum of 18: the balloon moves 10 -> 22 -> 28; the
// first extension steps the coupon, margin and life cap up by 0.5 and charges its fee in the
// extension period; a third balloon is not extended.
TEST(BalloonExtensions, TwoExtensionsWithinTheMaximum) {
  ExtDeal d;
  ASSERT_EQ(d.setup(), 0) << d.msg();
  EXPECT_EQ(d.f().w_balloonext_months, 12);
  EXPECT_DOUBLE_EQ(d.test(kBalloon - 1), -1) << "not the balloon period";
  EXPECT_DOUBLE_EQ(d.test(kBalloon), 1.0);
  ASSERT_EQ(d.extend(kBalloon), 0) << d.msg();
  EXPECT_EQ(d.f().w_balloon_per, 22);
  EXPECT_EQ(d.f().w_balloon_ext, 12);
  EXPECT_EQ(d.f().w_balloonext_count, 1);
  EXPECT_EQ(d.f().w_balloonext_months, 6) << "the next entry's months";
  EXPECT_DOUBLE_EQ(d.f().w_gross_rate, 6.5);
  EXPECT_DOUBLE_EQ(d.f().w_arm_margin, 2.5);
  EXPECT_DOUBLE_EQ(d.f().w_arm_life_cap, 11.5);
  EXPECT_EQ(d.f().w_exit_fee_per, kBalloon);
  EXPECT_DOUBLE_EQ(d.f().w_exit_fee_pct, 1.0);
  EXPECT_EQ(d.f().w_exit_fee_opt, 1);
  EXPECT_EQ(d.f().w_amort_start_age, CMO_NEVER_AMORTIZE) << "interest only";
  EXPECT_DOUBLE_EQ(d.test(22), 0.5);
  ASSERT_EQ(d.extend(22), 0) << d.msg();
  EXPECT_EQ(d.f().w_balloon_per, 28);
  EXPECT_EQ(d.f().w_balloon_ext, 18);
  EXPECT_EQ(d.f().w_remterm, 28) << "the term reaches the moved balloon";
  EXPECT_DOUBLE_EQ(d.test(28), -1) << "both extensions taken";
  // A new run starts without extensions.
  ASSERT_EQ(d.setup(), 0) << d.msg();
  EXPECT_EQ(d.f().w_balloonext_count, 0);
  EXPECT_EQ(d.f().w_balloon_ext, 0);
}

// No extension without a maximum, for a loan exempt from extensions, or in a nested present-value
// run unless the loan's prepayments come from the script.
TEST(BalloonExtensions, LoansThatDoNotExtend) {
  struct Case {
    const char *why;
    int32_t max;
    uint32_t serv_flags;
    uint8_t pv_mode, prp_type;
    bool extends;
  } cases[] = {
      {"no maximum", 0, 0, 0, CMO_PRP_CPR, false},
      {"exempt loan", 18, CMO_SERV_LOAN_EXEMPT, 0, CMO_PRP_CPR, false},
      {"nested present-value run", 18, 0, 2, CMO_PRP_CPR, false},
      {"nested run, script prepayments", 18, 0, 2, CMO_PRP_SCRIPT, true},
  };
  for (const Case &c : cases) {
    ExtDeal d(c.max);
    d.serv.cmpiserv_flags = c.serv_flags;
    d.deal.run.class_pv_mode = c.pv_mode;
    d.f().w_prp_type = c.prp_type;
    ASSERT_EQ(d.setup(), 0) << d.msg();
    EXPECT_EQ(d.test(kBalloon) >= 0, c.extends) << c.why;
  }
}

// An extension beyond the deal's longest total stops the run.
TEST(BalloonExtensions, ExtensionBeyondTheMaximumIsFatal) {
  ExtDeal d(12);
  d.cfa.cfa_vballoon_extensions[0].balloonext_nmonths = 24;
  ASSERT_EQ(d.setup(), 0) << d.msg();
  EXPECT_NE(d.extend(kBalloon), 0);
  EXPECT_THAT(d.msg(), StartsWith("for pool L1 set in prepayment fcn total #months of balloon "
                                  "extension=24 exceeds ocmo_balloonext_nmonths_max=12 - need to "
                                  "be set before calling ocmo_cashflows/ocmo_set_pmt_to_pmt_mode"));
}

// The amortisation after an extension by the entry's type: 0, 4 and 9 amortise from the
// extension's age, 2 is interest only, 99 keeps the schedule (over the old term into the moved
// balloon without a step-up; a step-up recomputes the payment), anything else is refused.
TEST(BalloonExtensions, AmortisationAfterTheExtension) {
  struct Case {
    int32_t type;
    double stepup;
    int16_t start_age;
    uint8_t amort_type;
    bool recomputed;
    double old_term;
  } cases[] = {
      {0, 0, kBalloon, 13, true, 0},   {4, 0, kBalloon, 13, true, 0},
      {9, 0, kBalloon, 13, true, 0},   {2, 0, CMO_NEVER_AMORTIZE, 1, true, 0},
      {99, 0.5, 0, 1, true, 0},        {99, 0, 0, 1, false, 24},
  };
  for (const Case &c : cases) {
    ExtDeal d;
    d.cfa.cfa_vballoon_extensions[0].balloonext_amort_type = c.type;
    d.cfa.cfa_vballoon_extensions[0].balloonext_coupon_stepup = c.stepup;
    ASSERT_EQ(d.setup(), 0) << d.msg();
    d.f().w_pmt = -1;
    ASSERT_EQ(d.extend(kBalloon), 0) << d.msg();
    EXPECT_EQ(d.f().w_amort_start_age, c.start_age) << c.type;
    EXPECT_EQ(d.f().w_amort_type, c.amort_type) << c.type;
    EXPECT_EQ(d.f().w_pmt != -1, c.recomputed) << c.type;
    EXPECT_DOUBLE_EQ(d.f().w_old_remterm, c.old_term) << c.type;
  }
  ExtDeal d;
  d.cfa.cfa_vballoon_extensions[0].balloonext_amort_type = 3;
  ASSERT_EQ(d.setup(), 0) << d.msg();
  EXPECT_NE(d.extend(kBalloon), 0);
  EXPECT_THAT(d.msg(), StartsWith("CM_MB_USER_1PER_FCN: Balloon extension amort bad"));
  EXPECT_THAT(d.msg(), HasSubstr("3"));
}

// A loan already past its balloon (5 months: the marker 9999 - 5) starts with the months still
// to run of its first extension: the entry's matured months less one, or with an anchor the rest
// of the cycle of matured months that the loan is in.
TEST(BalloonExtensions, MaturedLoanAtSetUp) {
  struct Case {
    int32_t matured, anchor;
    int16_t months;
  } cases[] = {{7, 0, 6}, {7, 1, 1}, {3, 1, 0}, {0, 0, 0}, {-1, 0, 12}};
  for (const Case &c : cases) {
    ExtDeal d;
    d.cfa.cfa_vballoon_extensions[0].balloonext_matured_nmonths = c.matured;
    d.cfa.cfa_vballoon_extensions[0].balloonext_matured_anchor = c.anchor;
    d.f().w_balloon_marker = 9999 - 5;
    ASSERT_EQ(d.setup(), 0) << d.msg();
    EXPECT_EQ(d.f().w_balloonext_months, c.months) << c.matured << " " << c.anchor;
  }
}

} // namespace

// The loan's contracted extensions (12 then 6 months from its original balloon at 60) under a
// scenario that applies them: a seasoned loan starts past the extensions it has used, and of the
// one it is in keeps the months still to run.
struct ContractedDeal : ExtDeal {
  loanattr la{};
  cm_balloonext table[2] = {{12, 2, 100.0, 0.5, 1.0, 1, -1}, {6, 99, 50.0, 0.0, 0.0, 0, -1}};
  ContractedDeal(int32_t balloon, int32_t age) {
    cfa.cfa_apply_contracted_balloon_extensions = 1;
    la.la_n_balloonext = 2;
    la.la_balloonext = table;
    la.la_orig_balloon = 60;
    loan.pl.pi_loanattrp = &la;
    loan.pl.pi_balloon = balloon;
    loan.pl.pi_wala = age;
  }
  ~ContractedDeal() { loan.pl.pi_loanattrp = nullptr; }
};

TEST(BalloonExtensions, ContractedTableOfASeasonedLoan) {
  struct Case {
    const char *what;
    int32_t balloon, age;
    int32_t count, months, matured;
  } cases[] = {
      {"balloon ahead at the anchor: the full table", 60, 40, 2, 12, -1},
      {"5 months past the balloon: 12 - 6 + 1 months left", 60, 65, 2, 12, 7},
      {"balloon already moved by the first extension", 72, 50, 1, 6, -1},
      {"4 months into the second extension", 60, 75, 1, 6, 6 - 4 + 1},
      {"past all extensions: none left", 60, 80, 0, 0, 0},
  };
  for (const Case &c : cases) {
    ContractedDeal d(c.balloon, c.age);
    ASSERT_EQ(d.land([&] { cm_reset_balloon_extensions(&d.deal, &d.loan.pl); }), 0) << d.msg();
    const cmo_run_fields &r = d.deal.run;
    EXPECT_EQ(r.balloonext_table_n, c.count) << c.what;
    EXPECT_EQ(r.balloonext_cur, r.balloonext_table) << c.what;
    EXPECT_EQ(r.balloonext_table->balloonext_nmonths, c.months) << c.what;
    EXPECT_EQ(r.balloonext_table->balloonext_matured_nmonths, c.matured) << c.what;
    EXPECT_EQ(r.balloonext_table->balloonext_matured_anchor, 0) << c.what;
  }
}

// The contracted entries drive the extension as the scenario's do: the first (12 months, 0.5
// step-up, 1 percent fee) moves the balloon; a loan 5 months past its balloon starts with the 6
// months still to run. The scenario's own table is not read.
TEST(BalloonExtensions, ContractedEntriesDriveTheExtension) {
  ContractedDeal d(60, 40);
  d.cfa.cfa_vballoon_extensions[0].balloonext_nmonths = 3;
  ASSERT_EQ(d.setup(), 0) << d.msg();
  EXPECT_EQ(d.f().w_balloonext_months, 12);
  EXPECT_DOUBLE_EQ(d.test(kBalloon), 1.0);
  ASSERT_EQ(d.extend(kBalloon), 0) << d.msg();
  EXPECT_EQ(d.f().w_balloon_per, kBalloon + 12);
  EXPECT_DOUBLE_EQ(d.f().w_gross_rate, 6.5);
  EXPECT_DOUBLE_EQ(d.f().w_exit_fee_pct, 1.0);
  EXPECT_EQ(d.f().w_balloonext_months, 6);

  ContractedDeal matured(60, 65);
  matured.f().w_balloon_marker = 9999 - 5;
  ASSERT_EQ(matured.setup(), 0) << matured.msg();
  EXPECT_EQ(matured.f().w_balloonext_months, 6);
}
