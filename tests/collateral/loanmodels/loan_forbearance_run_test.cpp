// A whole loan that forbears and defaults, run end to end through the public cash-flow run:
// FORBDEF's loan of 1,000,000 (6 % gross, 30/360, 360 months) has 10,000 of it forborne as a
// non-principal balance, so 990,000 performs. At 12 % CDR and 40 % severity with a 12-month
// recovery lag the monthly default rate is d = 1 - 0.88^(1/12) and nothing prepays: period 1
// defaults d x 990,000 of the loan and d x 10,000 of the forbearance, and period 13 liquidates
// both, the forbearance recovering 60 % of itself as the loan's principal does. The forbearance
// left in the loan, 10,000 x (1 - d)^p, with what defaulted and is not yet liquidated, is the
// accumulated forbearance; the liquidation in period 13 takes d x 10,000 off it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "api/handle/loss_assumptions.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/collateral/loanmodels";
constexpr double kLoan = 1'000'000, kForborne = 10'000, kSeverity = 0.4;
// The group block's additional vectors of the forbearance recovery and accumulated amount.
constexpr int32_t kForbRecov = 7, kForbAccum = 8;
constexpr int32_t kFirstAddlCode = 131;

TEST(LoanForbearanceRun, DefaultedForbearanceIsLiquidatedWithTheLoan) {
  OpenedDeal d("FORBDEF", kDir + " " + kDir);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  LossAssumptions losses;
  losses.apply(d.h);
  for (int32_t k : {kForbRecov, kForbAccum})
    d.deal()->run.select_ocmot_vectors[kFirstAddlCode + k] = 1;
  double speeds[2] = {0.0, 0.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  cfassum &a = d.h->ocmo_cfassum;
  a.cfa_loss_vdefaults = a.cfa_loss_vseverity = nullptr;
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();

  const double mdr = 1.0 - std::pow(0.88, 1.0 / 12.0);
  const mb &g = d.deal()->v_groups[0]->run.gp_mb;
  for (int p = 1; p <= 12; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(g.mb_vlossprincipal[p], 0.0, 1e-9) << "nothing is liquidated before the lag";
    EXPECT_NEAR(g.mb_vrecovprincipal[p], 0.0, 1e-9);
  }
  // Period 13 liquidates period 1's defaults: the loan's d x 990,000 and the forbearance's
  // d x 10,000, each recovering 60 % of itself.
  const double liquidated = mdr * kLoan;
  EXPECT_NEAR(g.mb_vlossprincipal[13], liquidated, 1e-6);
  EXPECT_NEAR(g.mb_vrecovprincipal[13], liquidated * (1 - kSeverity), 1e-6);
  const double *recov = g.mb_vaddl[kForbRecov], *accum = g.mb_vaddl[kForbAccum];
  ASSERT_NE(recov, nullptr);
  ASSERT_NE(accum, nullptr);
  for (int p = 1; p <= 12; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(recov[p], 0.0, 1e-9);
    EXPECT_NEAR(accum[p], kForborne, 1e-6) << "defaulted forbearance stays until liquidated";
  }
  EXPECT_NEAR(recov[13], mdr * kForborne * (1 - kSeverity), 1e-9);
  EXPECT_NEAR(accum[13], kForborne * (1 - mdr), 1e-6);
}

} // namespace
