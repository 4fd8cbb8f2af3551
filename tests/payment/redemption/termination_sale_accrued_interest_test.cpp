// A whole-loan deal with losses, paid month by month or run whole, sells its loan at a
// termination dated inside an accrual period: the sale collects the interest accrued from the period's start to the
// date. WLSALE's loan of 1,000,000 (6 % gross, 30/360, sold with its accrued interest) runs at
// 12 % CDR and 40 % severity with a 12-month recovery lag and no prepayments; its termination is
// dated 25 February 2025, 24 days (30/360) into the 30-day accrual period that starts on the
// pay date of collateral period 13, 1 February 2025.
#include <gtest/gtest.h>

#include <vector>

#include "api/handle/loss_assumptions.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "payment/redemption/redemption_fixture.h"
#include "util/deal_daycount.h"

namespace {

double no_prepayments(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.0; }

// Group 0's collateral of one run paid month by month, with the termination at `date`.
struct Collateral {
  std::vector<double> balance, interest, loss;
};

Collateral group_collateral(RedemptionDeal &d) {
  const mb &g = d.deal()->v_groups[0]->run.gp_mb;
  const auto cells = [](const double *v) { return std::vector<double>(v, v + 20); };
  return {cells(g.mb_vbalance), cells(g.mb_vinterest), cells(g.mb_vlossprincipal)};
}

Collateral pay_months(int32_t date) {
  RedemptionDeal d("WLSALE");
  EXPECT_NE(d.h, nullptr) << d.open_error();
  if (!d.h) return {};
  d.deal()->items.records.optredeems->date = date;
  LossAssumptions losses;
  losses.apply(d.h);
  ocmo_set_pmt_to_pmt_mode(d.h, 0, no_prepayments, nullptr, OCMOCFS_MEMSTORE, nullptr);
  for (int32_t m = 1; m <= 30 && ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr) == 0; ++m) {
  }
  d.h->ocmo_cfassum.cfa_loss_vdefaults = d.h->ocmo_cfassum.cfa_loss_vseverity = nullptr;
  EXPECT_EQ(d.last_error(), "");
  return group_collateral(d);
}

// Group 0's collateral of a whole run, terminated at the deal terminate date `date` (0: none).
// The deal's own optional redemption is moved out of the run's reach.
Collateral whole_run(int32_t date) {
  RedemptionDeal d("WLSALE");
  EXPECT_NE(d.h, nullptr) << d.open_error();
  if (!d.h) return {};
  d.deal()->items.records.optredeems->date = 20990101;
  if (date) {
    d.h->ocmo_addl_infop->inpval_date = date;
    EXPECT_EQ(ocmo_addl_info(d.h, OCMOADDLINFO_SET_DEAL_TERMINATE_DATE, 0), 0) << d.last_error();
  }
  LossAssumptions losses;
  losses.apply(d.h);
  double speeds[2] = {0.0, 0.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  return group_collateral(d);
}

constexpr int32_t kSalePeriod = 13, kSaleDate = 20250225, kPeriodStart = 20250201;

// The sale period's interest is the kept run's plus 24/30 of the next period's, which the kept
// loan earns on its performing balance; the months before are the kept run's, and nothing is
// earned after the sale.
void expect_sale_with_accrued_interest(const Collateral &kept, const Collateral &sold) {
  ASSERT_EQ(kept.interest.size(), 20u);
  ASSERT_EQ(sold.interest.size(), 20u);
  ASSERT_EQ(cmo_daycount_orig(DC_30360, kSaleDate, kPeriodStart), 24);
  ASSERT_GT(kept.loss[kSalePeriod], 0.0) << "the loan has been defaulting for a year";
  // The accrual period after period 13 earns what the kept loan's period 14 pays on its
  // performing balance; 24 of its 30 days lie before the sale.
  const double accrued = kept.interest[kSalePeriod + 1] * 24.0 / 30.0;
  EXPECT_NEAR(sold.interest[kSalePeriod], kept.interest[kSalePeriod] + accrued, 1e-6);
  for (int32_t p = 1; p < kSalePeriod; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(sold.interest[p], kept.interest[p], 1e-9) << "the months before the sale";
  }
  EXPECT_EQ(sold.balance[kSalePeriod], 0.0) << "the loan is sold";
  EXPECT_EQ(sold.interest[kSalePeriod + 1], 0.0) << "and earns nothing after the sale";
}

TEST(TerminationSale, CollectsTheInterestAccruedToTheDate) {
  const Collateral kept = pay_months(20990101); // the sale never comes due
  expect_sale_with_accrued_interest(kept, pay_months(kSaleDate));
}

// A whole run keeps the loan's work record in the pool block, not in the pool: the sale still
// collects the interest accrued to the date.
TEST(TerminationSale, WholeRunCollectsTheInterestAccruedToTheDate) {
  expect_sale_with_accrued_interest(whole_run(0), whole_run(kSaleDate));
}

} // namespace
