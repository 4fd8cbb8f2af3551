// The delinquent amounts of a loan period (code 13): the run's delinquency rate of the period
// times the loan's balance (with its parts outside the principal balance, weighted by its
// position and swap rate) is added into its group's delinquency vector and stored in the host's
// per-loan vector; the rate is turned into one of the surviving loan while the loan's
// payment-delinquency model runs. The group's bands take their fractions of it, the by-month
// rates fill vectors made on first use, and the subset groups that hold the loan at the
// period's end take their shares.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collateral/loanmodels/loan_cb_fixture.h"
#include "collateral/run/loancf_vects.h"
#include "deal/runstate/collat_run_fields.h"

namespace {

using ::testing::HasSubstr;

constexpr int16_t kPer = 3;
constexpr double kOtherLoans = 10; // what other loans of the group posted before

// A loan of balance 1,000 at its period end, with delinquency rates of 5 percent (four
// entries): alone, or in the subset layout.
template <class Base> struct DelinqAt : Base {
  std::vector<double> rates{0, 5, 5, 5, 5};
  double *interest = this->block_vector(&mb::mb_vinterest, 0);
  double *cash = this->block_vector(&mb::mb_vcashflow, 0);
  double *total = nullptr;
  DelinqAt() {
    this->deal.run.cfa_vdelinq_rates = rates.data();
    this->deal.run.cfa_n_delinq_rates = 4;
    this->f().w_balance = 1000;
    own_total();
  }
  ~DelinqAt() {
    for (double *&v : this->deal.run.cfa_vdelinqmon_rates) v = nullptr;
    this->deal.run.cfa_vdelinq_rates = nullptr;
  }
  // The group's delinquency vector, made again after a set-up of the group sized it anew.
  void own_total() {
    total = this->group_vector(this->grp(0).run.GP_vdelinq);
    total[kPer] = kOtherLoans;
  }
  int end(int16_t per = kPer) { return this->call(USER_1PER_FCN_CURPER_END, per); }
  // The per-loan vectors a host's pool callback reads, the delinquency one holding what an
  // earlier loan left at the period.
  std::vector<double> &loan_vector() {
    cm_alloc_loancf_vects_mbp(&this->deal, nullptr, nullptr, 0, 0);
    std::vector<double> &v = cm_collat_run(&this->deal).ovrd.loancf->addl[0];
    v[kPer] = 9;
    return v;
  }
};
using DelinqDeal = DelinqAt<LoanDeal>;

// Each case sets up the loan, then expects the loan's amount (added to the group's, stored in
// the per-loan vector).
TEST(LoanPeriodDelinquency, AmountOfTheLoan) {
  struct Case {
    const char *why;
    void (*set)(DelinqDeal &);
    double amount;
  } cases[] = {
      {"5 percent of 1,000", [](DelinqDeal &) {}, 50},
      {"past the vector's entries the last one holds",
       [](DelinqDeal &d) {
         d.rates[2] = 7;
         d.deal.run.cfa_n_delinq_rates = 2;
       },
       70},
      {"a vector without entries: rate 0", [](DelinqDeal &d) { d.deal.run.cfa_n_delinq_rates = 0; },
       0},
      {"SHORT counts negative",
       [](DelinqDeal &d) {
         d.deal.coll.collat_adjust = 1;
         d.serv.cmpiserv_ref_kind = 2;
       },
       -50},
      {"FOR_REF_ONLY counts nothing",
       [](DelinqDeal &d) {
         d.deal.coll.collat_adjust = 1;
         d.serv.cmpiserv_ref_kind = 1;
       },
       0},
      {"a CURRENCY line at 1.25",
       [](DelinqDeal &d) {
         d.deal.coll.collat_adjust = 1;
         d.serv.cmpiserv_swap_currency = 1;
         d.serv.cmpiserv_swap_rate = 1.25;
       },
       62.5},
      {"a swap rate counts only in a deal whose lines adjust",
       [](DelinqDeal &d) {
         d.serv.cmpiserv_swap_currency = 1;
         d.serv.cmpiserv_swap_rate = 1.25;
       },
       50},
      {"the parts outside the principal balance count",
       [](DelinqDeal &d) {
         d.f().w_balance = 0;
         d.f().w_def_bal[0] = 300;
         d.f().w_def_bal[1] = 200;
       },
       25},
      {"unless the work record leaves them out",
       [](DelinqDeal &d) {
         d.f().w_balance = 0;
         d.f().w_def_bal[0] = 500;
         d.f().w_def_leave_out = 1;
         d.f().w_forb_as_nonpbal = 1;
         d.f().w_cb_amt[2] = 100;
       },
       0},
      {"forbearance carried outside the balance counts",
       [](DelinqDeal &d) {
         d.f().w_forb_as_nonpbal = 1;
         d.f().w_cb_amt[2] = 150;
         d.f().w_cb_def[2] = 50;
       },
       60},
  };
  for (const Case &c : cases) {
    DelinqDeal d;
    std::vector<double> &loan = d.loan_vector();
    c.set(d);
    ASSERT_EQ(d.end(), 0) << c.why << ": " << d.msg();
    EXPECT_DOUBLE_EQ(d.total[kPer], kOtherLoans + c.amount) << c.why;
    EXPECT_DOUBLE_EQ(loan[kPer], c.amount) << c.why << " (stored, not added)";
    EXPECT_EQ(d.total[kPer - 1], 0.0) << c.why << ": other periods untouched";
  }
}

// While the payment-delinquency model runs (both of its counts positive), the rate becomes one
// of the surviving loan. Type 2 reads it on the original balance 500 against the balance not
// yet defaulted (1,000 less 100 of new defaults); the other types divide it by the survival
// divisor, at most the whole balance.
TEST(LoanPeriodDelinquency, RateOfTheSurvivingLoan) {
  struct Case {
    const char *why;
    int16_t curve_n;
    uint8_t type;
    double divisor, rate, amount;
  } cases[] = {
      {"type 2: 5 of 900 left", 2, 2, 0, 10, 1000 * 10 * (500.0 / 900) * 0.01},
      {"type 2: more than is left is all of it", 2, 2, 0, 200, 1000},
      {"type 2: a rate of 0 stays", 2, 2, 0, 0, 0},
      {"divided by the survival divisor, capped", 2, 1, 0.5, 60, 1000},
      {"divided by the survival divisor", 2, 1, 0.5, 20, 400},
      {"a negative divisor: nothing is delinquent", 2, 1, -1, 60, 0},
      {"no divisor: the rate stays", 2, 1, 0, 60, 600},
      {"the model off: neither adjustment", 0, 2, 0.5, 60, 600},
  };
  for (const Case &c : cases) {
    DelinqDeal d;
    d.rates[kPer] = c.rate;
    d.f().w_curve_vlen = 4;
    d.f().w_curve_n = c.curve_n;
    d.f().w_curve_mode = c.type;
    d.f().w_curve_div = c.divisor;
    d.f().w_orig_bal = 500;
    d.f().w_def_amt = 100;
    d.m().wad_prevbal = 1000;
    ASSERT_EQ(d.end(), 0) << c.why << ": " << d.msg();
    EXPECT_DOUBLE_EQ(d.total[kPer], kOtherLoans + c.amount) << c.why;
  }
}

// Group 0 with two rate bands and the loan's band fractions (0.25, 0.75), at a rate of 4
// percent: amount 40. The bands' delinquency vectors are the ones the group set-up made when
// each band was added.
struct BandDeal : DelinqDeal {
  double frac[CMO_PI_XRS_SLOTS] = {0.25, 0.75};
  xrs_band *band[2] = {cm_add_group_band(&deal, &grp(0), 5.0), cm_add_group_band(&deal, &grp(0), 6.0)};
  std::vector<double> month_rates[3] = {{0, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {0, 2, 2, 2, 2}};
  BandDeal() {
    rates[kPer] = 4;
    own_total(); // adding a band sized the group's vectors again
    loan.pl.pi_xrs_frac = frac;
  }
  ~BandDeal() { loan.pl.pi_xrs_frac = nullptr; }
  void with_months(std::initializer_list<int32_t> months) {
    deal.run.delinqmon_on = 1;
    for (int32_t k : months) deal.run.cfa_vdelinqmon_rates[k] = month_rates[k].data();
  }
};

TEST(LoanPeriodDelinquency, BandsTakeTheirFractions) {
  BandDeal d;
  for (xrs_band *b : d.band) ASSERT_NE(b->xrs_vextra, nullptr) << "made by the group set-up";
  ASSERT_EQ(d.end(), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.total[kPer], kOtherLoans + 40);
  EXPECT_DOUBLE_EQ(d.band[0]->xrs_vextra[kPer], 10);
  EXPECT_DOUBLE_EQ(d.band[1]->xrs_vextra[kPer], 30);
  EXPECT_EQ(d.grp(0).run.GP_vdelinqmon, nullptr) << "no by-month rates: nothing made";
  for (xrs_band *b : d.band) EXPECT_EQ(b->xrs_vtriple, nullptr);
}

// By-month rates 1 (one month), 0 (two months) and 2 (three months) percent: the group and each
// band get the months that post an amount, the others stay unmade. A band without its
// delinquency vector takes nothing.
TEST(LoanPeriodDelinquency, ByMonthVectorsMadeOnlyWhereAmountsPost) {
  BandDeal d;
  d.with_months({0, 1, 2});
  cmo_release(&d.deal, d.band[1]->xrs_vextra);
  ASSERT_EQ(d.end(), 0) << d.msg();
  double **months = d.grp(0).run.GP_vdelinqmon;
  ASSERT_NE(months, nullptr);
  ASSERT_NE(months[0], nullptr);
  ASSERT_NE(months[2], nullptr);
  EXPECT_EQ(months[1], nullptr) << "a zero amount makes no vector";
  EXPECT_DOUBLE_EQ(months[0][kPer], 10);
  EXPECT_DOUBLE_EQ(months[2][kPer], 20);
  double **band_months = d.band[0]->xrs_vtriple;
  ASSERT_NE(band_months, nullptr);
  EXPECT_DOUBLE_EQ(band_months[0][kPer], 2.5);
  EXPECT_DOUBLE_EQ(band_months[2][kPer], 5);
  EXPECT_EQ(band_months[1], nullptr);
  EXPECT_EQ(d.band[1]->xrs_vtriple, nullptr);
  EXPECT_EQ(d.band[1]->xrs_vextra, nullptr);
  ASSERT_EQ(d.end(), 0) << d.msg();
  EXPECT_DOUBLE_EQ(months[0][kPer], 20) << "a second loan adds into the vectors made";
}

TEST(LoanPeriodDelinquency, ByMonthSwitchOffPostsNoMonths) {
  BandDeal d;
  d.with_months({0});
  d.deal.run.delinqmon_on = 0;
  ASSERT_EQ(d.end(), 0) << d.msg();
  EXPECT_EQ(d.grp(0).run.GP_vdelinqmon, nullptr);
}

// The loan of the subset layout, its delinquent amount 50.
struct SubsetDeal : DelinqAt<SubsetLoanDeal> {
  double *in[7] = {};
  SubsetDeal() {
    for (int32_t no = 2; no <= 6; ++no) in[no] = group_vector(grp(no).run.GP_vdelinq);
  }
};

TEST(LoanPeriodDelinquency, SubsetGroupsHoldingTheLoanAtThePeriodsEnd) {
  SubsetDeal d;
  std::vector<double> &loan = d.loan_vector();
  ASSERT_EQ(d.end(), 0) << d.msg();
  struct Case {
    int32_t no;
    double amount;
    const char *why;
  } cases[] = {
      {2, 50, "in both periods"},
      {3, 0, "excluded this period"},
      {4, 50, "newly included"},
      {5, 0, "excluded in both periods"},
      {6, 35, "the band-2 strip takes 0.7"},
  };
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(d.in[c.no][kPer], c.amount) << c.why;
  EXPECT_DOUBLE_EQ(d.total[kPer], kOtherLoans + 50);
  EXPECT_DOUBLE_EQ(loan[kPer], 50) << "only the own group stores the loan's amount";
}

TEST(LoanPeriodDelinquency, NoRatesNoStepAndMissingGroupStops) {
  DelinqDeal none;
  std::vector<double> &loan = none.loan_vector();
  none.deal.run.cfa_vdelinq_rates = nullptr;
  ASSERT_EQ(none.end(), 0) << none.msg();
  EXPECT_DOUBLE_EQ(none.total[kPer], kOtherLoans);
  EXPECT_DOUBLE_EQ(loan[kPer], 9) << "the step does not run";

  DelinqDeal missing;
  missing.loan.pl.pi_groupno = 7;
  EXPECT_NE(missing.end(), 0);
  EXPECT_THAT(missing.msg(), HasSubstr("can't find GROUP# 7"));
}

} // namespace
