// The floating fixture deal run end to end through the public interface: tranche A pays
// one-month LIBOR plus 0.5 over the plain deal's pools; B and C keep their fixed coupons. The
// deal opens with A depending on the index alone, and every period A earns its previous balance
// times the index value plus the margin over 1200, the index value being the initial one while
// no forecast is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/float_deal.h"
#include "api/handle/index_fcn_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_index_set.h"
#include "api/ocmo_speeds.h"
#include "api/handle/cashflows_scenarios.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/record/deal.h"
#include "deal/record/index_registry.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

constexpr double kInitialIndex = 5.25;
constexpr double kMargin = 0.5;

struct FloatRun : FloatDeal {
  // Tranche A's records from the first period on: its interest checked against the previous
  // balance at the coupon the index gives plus the margin; the number of periods checked.
  size_t check_interest(double (*index_at)(int32_t p)) {
    cmop d = deal();
    size_t periods = 0;
    double balance = 5'000'000;
    for (int32_t per = d->clock.startper; per <= d->clock.endper; ++per) {
      SCOPED_TRACE(per);
      cm_read_tranche_extended(d, 1, per, 1.0, 0);
      const double *rec = d->store.dskio_rec;
      const double coupon = index_at(per - d->clock.startper + 1) + kMargin;
      EXPECT_NEAR(rec[DSKIOFLD_INTEREST], balance * coupon / 1200.0, 1e-6);
      ++periods;
      balance = rec[DSKIOFLD_BALANCE];
      if (balance < 0.005) break;
    }
    return periods;
  }
};

TEST(FloatRun, FloatingTrancheDependsOnItsIndexAlone) {
  FloatRun d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  const int32_t libor = d.libor();
  EXPECT_EQ(std::string(cm_env_index_name(deal, libor)), "LIBOR_1MO");
  const trp a = cmo_trancheno_p(deal, 1);
  ASSERT_EQ(a->t_nidx_deps, 1);
  EXPECT_EQ(a->t_idx_deps[0], libor);
  // The tranche's one dependency carries the sub-series its coupon reads (the reset-delay one).
  EXPECT_STREQ(a->t_idx_subname, d.block_of(1)->blk_base_stage.stage_index_subname);
  EXPECT_STREQ(a->t_idx_subname, "RDELAY");
  for (int32_t t : {2, 3}) EXPECT_EQ(cmo_trancheno_p(deal, t)->t_nidx_deps, 0) << t;
}

TEST(FloatRun, CouponIsTheInitialIndexPlusTheMargin) {
  FloatRun d;
  ASSERT_NE(d.h, nullptr);
  d.run();
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_GT(d.check_interest([](int32_t) { return kInitialIndex; }), 12u);
}

// A flat forecast per scenario, 4 % in scenario 0 and 7 % in scenario 1, after a current value
// of 99 % that an index taking its value from the forecast replaces with cell 1.
double scenario_rate(int32_t scenario) { return scenario == 0 ? 4.0 : 7.0; }
void flat_by_scenario(OCMO *h, int32_t index) {
  std::vector<double> rates(400, scenario_rate(h->ocmo_ith_scenario));
  rates[0] = 99.0;
  ocmo_index_set(h, index, static_cast<int32_t>(rates.size()) - 1, rates.data());
}

// Two scenarios run with their own forecasts and both kept: selecting either shows its results
// and makes its forecast the index's current one again. The index takes its value from cell 0
// of the forecast for every date (the deal has no index history), cell 0 being cell 1: A's
// coupon is the scenario's rate plus the margin every period.
TEST(FloatRun, EachKeptScenarioRanOnItsOwnForecast) {
  FloatRun d;
  ASSERT_NE(d.h, nullptr);
  cm_get_cmip(d.deal(), d.libor())->fc.ix_use_vindex0 = 1;
  d.h->ocmo_retain_scenarios = 1;
  double speeds[2] = {0.0, 6.0};
  for (int32_t s : {0, 1}) {
    d.h->ocmo_ith_scenario = s;
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, flat_by_scenario, OCMOCFS_MEMSTORE,
                   nullptr);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  }
  for (int32_t s : {0, 1, 0}) {
    SCOPED_TRACE(s);
    d.h->ocmo_ith_scenario = s;
    ASSERT_EQ(ocmo_memstore_ith_scenario(d.h, 1), 0);
    const cmo_index_vector *v = cm_get_cmip(d.deal(), d.libor())->fc.ix_vect;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->iv_values[0], scenario_rate(s));
    cmop deal = d.deal();
    double balance = 0.0;
    for (int32_t per = deal->clock.startper; per < deal->clock.startper + 12; ++per) {
      cm_read_tranche_extended(deal, 1, per, 1.0, 0);
      const double *rec = deal->store.dskio_rec;
      if (per > deal->clock.startper) {
        EXPECT_NEAR(rec[DSKIOFLD_INTEREST] * 1200.0 / balance, scenario_rate(s) + kMargin, 1e-9)
            << per;
      }
      balance = rec[DSKIOFLD_BALANCE];
    }
  }
}

} // namespace
