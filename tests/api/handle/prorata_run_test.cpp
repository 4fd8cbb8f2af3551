// The plain run's pools under the same three fixed-coupon tranches paid pro rata, run end to end
// through the public interface at 6 CPR: in every period the tranches together take the
// collateral's principal, each takes the share of it that its balance before the period has of
// the three balances, each earns its previous balance times its coupon over 1200, and every
// balance reaches 0 in the collateral's last period. The expected amounts are worked out here
// from the records themselves.
#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

TEST(ProRataRun, EachTrancheTakesItsBalanceShareOfThePrincipal) {
  OpenedDeal d("PRORATARUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  const mb &collat = deal->v_groups[0]->run.gp_mb;
  const double coupon[4] = {0.0, 5.0, 5.25, 5.5};
  double balance[4] = {0.0, 5'000'000, 3'000'000, 2'000'000};
  const int32_t first = deal->clock.startper;
  int32_t paid_periods = 0;
  for (int32_t per = first; per <= deal->clock.endper; ++per) {
    SCOPED_TRACE(per);
    const double total = balance[1] + balance[2] + balance[3];
    const double collat_principal = collat.mb_vprincipal[per - first + 1];
    double principal = 0.0;
    for (int32_t t = 1; t <= 3; ++t) {
      cm_read_tranche_extended(deal, t, per, 1.0, 0);
      const double *rec = deal->store.dskio_rec;
      EXPECT_NEAR(rec[DSKIOFLD_INTEREST], balance[t] * coupon[t] / 1200.0, 1e-6) << t;
      if (total >= 0.005) {
        EXPECT_NEAR(rec[DSKIOFLD_PRINCIPAL], collat_principal * balance[t] / total, 1e-6) << t;
      }
      EXPECT_NEAR(rec[DSKIOFLD_BALANCE], balance[t] - rec[DSKIOFLD_PRINCIPAL], 1e-6) << t;
      principal += rec[DSKIOFLD_PRINCIPAL];
      balance[t] = rec[DSKIOFLD_BALANCE];
    }
    EXPECT_NEAR(principal, collat_principal, 1e-6);
    if (principal > 0.0) ++paid_periods;
  }
  EXPECT_EQ(paid_periods, 360); // the longer pool's term
  for (int32_t t = 1; t <= 3; ++t) EXPECT_LT(balance[t], 0.005) << t;
}

} // namespace
