// A deal of student loans run end to end through the public interface. STLMIX holds five
// fixed-rate loans of 100,000 at 6.5 % gross (541.67 of interest a month), nothing prepays:
//   S1 SCHOOL, 1,500 accrued, 2 units;    G1 GRACE, 800 accrued, 1 unit;
//   R1 REPAY, 3 units;                     D1 DEFERRAL under the subsidy, 400 accrued, 1 unit;
//   F1 FORBEARANCE under the subsidy, 250 accrued, 4 units.
// Checked by hand: the stocks the loans bring into the group at period 0 (D1's accrued interest
// is owed by the subsidy and D1 brings nothing), the interest the non-paying loans defer in
// period 1, the subsidy D1 is paid quarterly, and the deal's maximum remaining term.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/studentloans/aggregate_payments.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/collateral/studentloans";
// Indices of the group's student-loan vectors (ACCUM_DEFERINT ... DEFERINT).
constexpr int32_t kAccumDeferint = 0, kNUnits = 7, kDeferint = 8;
constexpr double kMonthInterest = 100'000 * 6.5 / 1200;

struct StlMixRun : ::testing::Test {
  OpenedDeal d{"STLMIX", kDir + " " + kDir};
  const group_run *r = nullptr;
  void SetUp() override {
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    double speeds[2] = {0.0, 0.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    r = &d.deal()->v_groups[0]->run;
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

} // namespace
