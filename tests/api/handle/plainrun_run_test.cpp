// The plain fixture deal run end to end through the public interface at 6 CPR: two fixed-rate
// pools under three sequential fixed-coupon tranches and the residual, one principal rule. In
// every period the tranches' principal is the collateral's, the collateral's net interest is the
// tranches' interest plus the surplus the residual takes, each tranche earns its previous
// balance times its coupon over 1200, A takes all principal until it is paid down, then B, then
// C, and every balance reaches 0. The expected amounts are worked out here from the records
// themselves. The handle's per-tranche results after the run are those of the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "api/handle/cashflows_scenarios.h"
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

// Runs the opened deal at a constant CPR with every tranche stored, to its end.
void run_at_cpr(OpenedDeal &d, double cpr) {
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  double speeds[2] = {0.0, cpr};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
}

// The surplus the residual took in each period, as the current scenario of the store keeps it.
std::vector<double> stored_surplus(cmop deal) {
  const scen_dskio *scen = cm_cur_scen_dskiop(deal);
  return scen ? scen->scen_surplus : std::vector<double>{};
}

TEST(PlainRun, SequentialTranchesTakeTheCollateralPrincipalInOrder) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 6.0));
  cmop deal = d.deal();
  const std::vector<double> surplus = stored_surplus(deal);
  ASSERT_GT(surplus.size(), static_cast<size_t>(deal->clock.endper));
  const group *g0 = deal->v_groups[0];
  Tranche tr[4] = {{0, 0, 0}, {5'000'000, 5.0, 5'000'000}, {3'000'000, 5.25, 3'000'000},
                   {2'000'000, 5.5, 2'000'000}};
  const int32_t first = deal->clock.startper;
  for (int32_t per = first; per <= deal->clock.endper; ++per) {
    SCOPED_TRACE(per);
    const int32_t p = per - first + 1; // the collateral period
    double principal = 0.0, interest = 0.0;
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
      interest += rec[DSKIOFLD_INTEREST];
      tr[t].balance = rec[DSKIOFLD_BALANCE];
    }
    EXPECT_NEAR(principal, g0->run.gp_mb.mb_vprincipal[p], 1e-6);
    // The residual has no blocks: its share is only in the store's surplus vector.
    EXPECT_NEAR(g0->run.gp_mb.mb_vinterest[p], interest + surplus[per], 1e-6);
    if (g0->run.gp_mb.mb_vinterest[p] > 0.0) {
      EXPECT_GT(surplus[per], 0.0);
    }
  }
  for (int32_t t = 1; t <= 3; ++t) EXPECT_LT(tr[t].balance, 0.005) << t;
}

// The handle's per-tranche results match the store: the balance at settlement is the record of
// the period before the run (the face, as nothing was paid before settlement), and the period
// markers are the first and last periods whose records show principal or interest, on the
// deal's scale and counted from the period before the tranche's first.
TEST(PlainRun, TheHandlesTrancheResultsAreThoseOfTheStore) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 6.0));
  cmop deal = d.deal();
  const OCMO *h = d.h;
  const int32_t before = deal->clock.startper - 1;
  const double faces[4] = {0.0, 5'000'000, 3'000'000, 2'000'000};
  for (int32_t t = 1; t <= 3; ++t) {
    SCOPED_TRACE(t);
    cm_read_tranche_extended(deal, t, before, 1.0, 0);
    EXPECT_EQ(deal->store.dskio_rec[DSKIOFLD_BALANCE], faces[t]);
    EXPECT_EQ(h->ocmo_tr_start_bal[t], faces[t]);
    int32_t first_prin = 0, last_prin = 0, last_int = 0;
    for (int32_t per = deal->clock.startper; per <= deal->clock.endper; ++per) {
      cm_read_tranche_extended(deal, t, per, 1.0, 0);
      if (deal->store.dskio_rec[DSKIOFLD_PRINCIPAL] >= 5e-5) {
        if (!first_prin) first_prin = per;
        last_prin = per;
      }
      if (deal->store.dskio_rec[DSKIOFLD_INTEREST] >= 5e-5) last_int = per;
    }
    EXPECT_EQ(h->ocmo_tr_vfirst_per[t], first_prin);
    EXPECT_EQ(h->ocmo_tr_vlast_prin_dealper[t], last_prin);
    EXPECT_EQ(h->ocmo_tr_vlast_int_dealper[t], last_int);
    EXPECT_EQ(h->ocmo_tr_vlast_prin_per[t], last_prin - before);
    EXPECT_EQ(h->ocmo_tr_vlast_int_per[t], last_int - before);
    EXPECT_EQ(h->ocmo_tr_vlast_cf_per[t], std::max(last_prin, last_int) - before);
  }
}

// Each scenario keeps the surplus of its own run: with the scenarios retained, a faster second
// scenario pays a smaller surplus, and selecting the first scenario again shows the first run's
// surplus as the deal's residual cash flow.
TEST(PlainRun, EachRetainedScenarioKeepsItsOwnSurplus) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr);
  d.h->ocmo_retain_scenarios = 1;
  ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 6.0));
  cmop deal = d.deal();
  const std::vector<double> slow = stored_surplus(deal);
  d.h->ocmo_ith_scenario = 1;
  ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 30.0));
  const std::vector<double> fast = stored_surplus(deal);
  const int32_t later = deal->clock.startper + 24;
  ASSERT_GT(slow.size(), static_cast<size_t>(later));
  ASSERT_EQ(fast.size(), slow.size());
  EXPECT_LT(fast[later], slow[later]);
  d.h->ocmo_ith_scenario = 0;
  ASSERT_EQ(ocmo_memstore_ith_scenario(d.h, 0), 0) << d.last_error();
  const std::span<double> attached = deal->items.rules.classes.residual_cf;
  ASSERT_EQ(attached.size(), slow.size());
  EXPECT_TRUE(std::equal(attached.begin(), attached.end(), slow.begin()));
}

} // namespace
