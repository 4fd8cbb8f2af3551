// A deal of student loans run end to end through the public interface. STLMIX holds five
// fixed-rate loans of 100,000 at 6.5 % gross (541.67 of interest a month), nothing prepays:
//   S1 SCHOOL, 1,500 accrued, 2 units;    G1 GRACE, 800 accrued, 1 unit;
//   R1 REPAY, 3 units;                     D1 DEFERRAL under the subsidy, 400 accrued, 1 unit;
//   F1 FORBEARANCE under the subsidy, 250 accrued, 4 units.
// Checked by hand: the stocks the loans bring into the group at period 0 (D1's accrued interest
// is owed by the subsidy and D1 brings nothing), the interest the non-paying loans defer in
// period 1, the subsidy D1 is paid quarterly, and the deal's maximum remaining term.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_cfassum.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "collateral/studentloans/aggregate_payments.h"
#include "deal/items/group_record.h"
#include "deal/items/student_loan.h"
#include "deal/record/deal.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/collateral/studentloans";
// Indices of the group's student-loan vectors (ACCUM_DEFERINT ... DEFERINT).
constexpr int32_t kAccumDeferint = 0, kCapitalizedint = 1, kNUnits = 7, kDeferint = 8;
constexpr double kMonthInterest = 100'000 * 6.5 / 1200;

double no_prepayment(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.0; }

// A student-loan deal of this folder run once at CPR 0, with its group's run record.
struct StlRunAtZero : ::testing::Test {
  OpenedDeal d;
  const group_run *r = nullptr;
  explicit StlRunAtZero(const char *deal) : d{deal, kDir + " " + kDir} {}
  void SetUp() override {
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    double speeds[2] = {0.0, 0.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    r = &d.deal()->v_groups[0]->run;
  }
};

struct StlMixRun : StlRunAtZero {
  StlMixRun() : StlRunAtZero("STLMIX") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StlRunAtZero::SetUp());
    for (const double *v : r->GP_vstl) ASSERT_NE(v, nullptr) << "a student-loan deal keeps the nine vectors";
  }
};

// The run-start set-up and the first period both bring the loans' stocks in; the group holds
// them once: 1,500 + 800 + 250 of accrued interest and 2 + 1 + 3 + 4 units.
TEST_F(StlMixRun, OpeningStocksAtPeriodZero) {
  EXPECT_DOUBLE_EQ(r->GP_vstl[kAccumDeferint][0], 2550.0);
  EXPECT_DOUBLE_EQ(r->GP_vstl[kNUnits][0], 10.0);
  for (int32_t k = 1; k < kNUnits; ++k) EXPECT_EQ(r->GP_vstl[k][0], 0.0) << "flow " << k;
  EXPECT_EQ(r->GP_vstl[kDeferint][0], 0.0);
}

// S1, G1 and F1 defer their whole month's interest in period 1; D1's is paid by the subsidy and
// R1 pays its own.
TEST_F(StlMixRun, InterestDeferredInPeriodOne) {
  EXPECT_NEAR(r->GP_vstl[kDeferint][1], 3 * kMonthInterest, 1e-9);
}

// D1's subsidy is paid every 3 months from period 2: the first payment carries the 400 accrued
// before the run and three months of interest (the period-1 month counts the month before the
// run too); later ones three months each, until D1 repays from period 13 (its last subsidised
// month is 12, paid in period 14).
TEST_F(StlMixRun, SubsidyPaidQuarterly) {
  struct Case {
    int32_t p;
    double paid;
  } cases[] = {
      {1, 0.0}, {2, 400 + 3 * kMonthInterest}, {3, 0.0}, {4, 0.0}, {5, 3 * kMonthInterest},
      {8, 3 * kMonthInterest}, {11, 3 * kMonthInterest}, {12, 0.0}, {13, 0.0},
      {14, kMonthInterest}, {15, 0.0}, {17, 0.0},
  };
  const double *isp = r->GP_vstl[CMO_STL_V_ISPPMT];
  for (const Case &c : cases) EXPECT_NEAR(isp[c.p], c.paid, 1e-8) << "period " << c.p;
}

// D1 (132 months) and F1 (129) are under the quarterly subsidy, which may still be owed 3 months
// and a full payment lag after the last payment: the deal runs to 132 + 3 + 12.
TEST_F(StlMixRun, MaximumRemainingTerm) { EXPECT_EQ(d.deal()->coll.max_remterm, 147); }

// STLCAP's one loan G1 (100,000 at 6.5 % gross, 541.67 of interest a month) is in grace for
// 3 months with 800 accrued before the run and repays from period 4. Its grace interest is
// deferred, not added to the balance: the accrued interest grows by a month's interest each
// period, and at the end of period 3, the last before the status change, the 800 and the three
// months are capitalised into the balance at once. Repayment then amortises 102,425 over the
// 120 months left. Figures by hand.
struct StlCapitalisation : StlRunAtZero {
  StlCapitalisation() : StlRunAtZero("STLCAP") {}
};

TEST_F(StlCapitalisation, DeferredInGraceCapitalisedAtRepayment) {
  constexpr double m = kMonthInterest, capitalised = 800 + 3 * m;
  struct Case {
    int32_t p;
    double balance, accrued, deferred, capint;
    const char *why;
  } cases[] = {
      {0, 100'000, 800, 0, 0, "the opening stock, once"},
      {1, 100'000, 800 + m, m, 0, "grace defers the month's interest; the balance stays"},
      {2, 100'000, 800 + 2 * m, m, 0, "the accrued interest carries into the next period"},
      {3, 100'000 + capitalised, 0, m, capitalised, "the status changes next period"},
  };
  const double *bal = r->gp_mb.mb_vbalance;
  for (const Case &c : cases) {
    EXPECT_NEAR(bal[c.p], c.balance, 1e-6) << c.why;
    EXPECT_NEAR(r->GP_vstl[kAccumDeferint][c.p], c.accrued, 1e-8) << c.why;
    EXPECT_NEAR(r->GP_vstl[kDeferint][c.p], c.deferred, 1e-8) << c.why;
    EXPECT_NEAR(r->GP_vstl[kCapitalizedint][c.p], c.capint, 1e-8) << c.why;
  }
}

// The per-status vectors take the balance and the accrued interest under the status the loan
// is in next period: GRACE through period 2, REPAY from period 3, the period before repayment.
TEST_F(StlCapitalisation, PerStatusVectors) {
  constexpr double m = kMonthInterest, capitalised = 800 + 3 * m;
  struct Case {
    int32_t p, status;
    double balance, accrued;
  } cases[] = {
      {0, CMO_STL_GRACE, 100'000, 800},
      {1, CMO_STL_GRACE, 100'000, 800 + m},
      {2, CMO_STL_GRACE, 100'000, 800 + 2 * m},
      {3, CMO_STL_REPAY, 100'000 + capitalised, 0},
  };
  for (const Case &c : cases) {
    const int32_t other = c.status == CMO_STL_GRACE ? CMO_STL_REPAY : CMO_STL_GRACE;
    EXPECT_NEAR(r->GP_vstl_pairs[c.status][0][c.p], c.balance, 1e-6) << "period " << c.p;
    EXPECT_NEAR(r->GP_vstl_pairs[c.status][1][c.p], c.accrued, 1e-8) << "period " << c.p;
    EXPECT_EQ(r->GP_vstl_pairs[other][0][c.p], 0.0) << "period " << c.p;
  }
}

TEST_F(StlCapitalisation, RepaymentAmortisesTheCapitalisedBalance) {
  constexpr double b = 100'000 + 800 + 3 * kMonthInterest, rate = 6.5 / 1200;
  const double level = b * rate / (1 - std::pow(1 + rate, -120));
  const double *bal = r->gp_mb.mb_vbalance;
  EXPECT_NEAR(bal[4], b - (level - b * rate), 1e-6);
  EXPECT_NEAR(r->GP_vstl[kAccumDeferint][4], 0.0, 1e-9) << "nothing deferred in repayment";
  EXPECT_NEAR(r->GP_vstl[kDeferint][4], 0.0, 1e-9);
  EXPECT_NEAR(bal[123], 0.0, 1e-6) << "paid off at the loan's term";
}

// The deal as opened holds the loan's opening stocks from the pool set-up; a run clears its
// groups and the loan's first period brings them in again: once before the run, once after.
TEST(StlOpeningStocks, OnceBeforeAndOnceInTheRun) {
  OpenedDeal d{"STLCAP", kDir + " " + kDir};
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  const group_run &r = d.deal()->v_groups[0]->run;
  ASSERT_NE(r.GP_vstl[kAccumDeferint], nullptr);
  EXPECT_DOUBLE_EQ(r.GP_vstl[kAccumDeferint][0], 800.0);
  EXPECT_DOUBLE_EQ(r.GP_vstl[kNUnits][0], 2.0);
  double speeds[2] = {0.0, 0.0};
  for (int run = 0; run < 2; ++run) {
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    EXPECT_DOUBLE_EQ(r.GP_vstl[kAccumDeferint][0], 800.0) << "run " << run;
    EXPECT_DOUBLE_EQ(r.GP_vstl[kNUnits][0], 2.0) << "run " << run;
  }
}

// Paid payment by payment, STLCAP's groups hold month by month what the full run gives: the
// grace interest accrues outside the balance and is capitalised at the end of month 3.
TEST(StlPmtToPmt, MonthByMonthAsTheFullRun) {
  OpenedDeal d{"STLCAP", kDir + " " + kDir};
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  ocmo_set_pmt_to_pmt_mode(d.h, 0, no_prepayment, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_pmt_to_pmt_mode, 1) << d.last_error();
  constexpr double m = kMonthInterest;
  struct Case {
    double balance, accrued, capint;
  } months[] = {
      {100'000, 800 + m, 0}, {100'000, 800 + 2 * m, 0}, {100'000 + 800 + 3 * m, 0, 800 + 3 * m},
  };
  const group_run &r = d.deal()->v_groups[0]->run;
  for (int32_t p = 1; p <= 3; ++p) {
    ASSERT_EQ(ocmo_pay_1period(d.h, p, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
    const Case &c = months[p - 1];
    EXPECT_NEAR(r.gp_mb.mb_vbalance[p], c.balance, 1e-6) << "month " << p;
    EXPECT_NEAR(r.GP_vstl[kAccumDeferint][p], c.accrued, 1e-8) << "month " << p;
    EXPECT_NEAR(r.GP_vstl[kCapitalizedint][p], c.capint, 1e-8) << "month " << p;
  }
}

// STLUNITS's one loan R1 repays with 3 units under 6 % CPR: its units outstanding shrink with
// the prepaid share of each period, not with its scheduled amortisation.
TEST(StlUnits, UnitsShrinkWithPrepayments) {
  OpenedDeal d{"STLUNITS", kDir + " " + kDir};
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  double speeds[2] = {6.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const double *units = d.deal()->v_groups[0]->run.GP_vstl[kNUnits];
  const double smm = 1 - std::pow(1 - 0.06, 1.0 / 12);
  for (int32_t p : {0, 1, 2, 12, 60})
    EXPECT_NEAR(units[p], 3 * std::pow(1 - smm, p), 1e-9) << "period " << p;
}

// STLUNITS's R1 repays from the start; a deferral scenario that moves the whole loan into
// DEFERRAL every period starts the transfers at set-up. The deferred cohort pays nothing: its
// balance grows by the month's gross interest, which it capitalises, and the per-status
// vectors hold the whole balance under DEFERRAL and nothing under REPAY.
TEST(StlTransfers, WholeLoanDeferred) {
  OpenedDeal d{"STLUNITS", kDir + " " + kDir};
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  double share[1] = {1.0};
  cfa_stltsf deferral{1, share, 0, nullptr, 0};
  cfa_stl scenarios{};
  scenarios.cfastl_tsfp[0] = &deferral;
  d.h->ocmo_cfassum.cfa_stlp = &scenarios;
  double speeds[2] = {0.0, 0.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  d.h->ocmo_cfassum.cfa_stlp = nullptr; // the scenarios are the test's
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const group_run &r = d.deal()->v_groups[0]->run;
  constexpr double rate = 6.5 / 1200;
  for (int32_t p : {1, 2, 6}) {
    const double bal = 100'000 * std::pow(1 + rate, p);
    EXPECT_NEAR(r.gp_mb.mb_vbalance[p], bal, 1e-6) << "period " << p;
    EXPECT_NEAR(r.GP_vstl[kCapitalizedint][p], bal / (1 + rate) * rate, 1e-6) << "period " << p;
    EXPECT_NEAR(r.GP_vstl_pairs[CMO_STL_DEFERRAL][0][p], bal, 1e-6) << "period " << p;
    EXPECT_EQ(r.GP_vstl_pairs[CMO_STL_REPAY][0][p], 0.0) << "period " << p;
  }
}

} // namespace
