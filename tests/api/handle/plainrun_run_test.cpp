// The plain fixture deal run end to end through the public interface at 6 CPR: two fixed-rate
// pools under three sequential fixed-coupon tranches, one principal rule. In every period the
// tranches' principal is the collateral's, each tranche earns its previous balance times its
// coupon over 1200, A takes all principal until it is paid down, then B, then C, and every
// balance reaches 0. The expected amounts are worked out here from the records themselves.
#include <gtest/gtest.h>

#include <cmath>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

struct Tranche {
  double face, coupon, balance;
};

TEST(PlainRun, SequentialTranchesTakeTheCollateralPrincipalInOrder) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  const group *g0 = deal->v_groups[0];
  Tranche tr[4] = {{0, 0, 0}, {5'000'000, 5.0, 5'000'000}, {3'000'000, 5.25, 3'000'000},
                   {2'000'000, 5.5, 2'000'000}};
  const int32_t first = deal->clock.startper;
  for (int32_t per = first; per <= deal->clock.endper; ++per) {
    SCOPED_TRACE(per);
    const int32_t p = per - first + 1; // the collateral period
    double principal = 0.0;
    bool senior_open = false; // a more senior tranche still had a balance after this period
    for (int32_t t = 1; t <= 3; ++t) {
      cm_read_tranche_extended(deal, t, per, 1.0, 0);
      const double *rec = deal->store.dskio_rec;
      const double prev = tr[t].balance;
      EXPECT_NEAR(rec[DSKIOFLD_INTEREST], prev * tr[t].coupon / 1200.0, 1e-6) << t;
      EXPECT_NEAR(rec[DSKIOFLD_BALANCE], prev - rec[DSKIOFLD_PRINCIPAL], 1e-6) << t;
      if (senior_open) {
        EXPECT_EQ(rec[DSKIOFLD_PRINCIPAL], 0.0) << t << " before the senior is paid down";
      }
      senior_open = senior_open || rec[DSKIOFLD_BALANCE] >= 0.005;
      principal += rec[DSKIOFLD_PRINCIPAL];
      tr[t].balance = rec[DSKIOFLD_BALANCE];
    }
    EXPECT_NEAR(principal, g0->run.gp_mb.mb_vprincipal[p], 1e-6);
  }
  for (int32_t t = 1; t <= 3; ++t) EXPECT_LT(tr[t].balance, 0.005) << t;
}

} // namespace
