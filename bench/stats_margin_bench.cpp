// Speed of the discount margin and the spread at modified duration on the flows of a real run:
// the new-issue pass-through fixture (400 million, 360 months) opened and run at 165 PSA, its
// tranche priced through ocmo_stats. Timed: a price-to-yield call that also measures both
// discount margins over a flat explicit forecast (two margin searches), and the yield at a
// spread over a curve read at the yield's own duration (a search whose every evaluation prices
// the stream and takes its duration).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "api/ocmo_index_set.h"
#include "api/ocmo_stats.h"

#include "newissue_run.h"

namespace {

void BM_OcmoStatsPriceWithMargins(benchmark::State &state) {
  RunFixture run;
  if (!run.ok) {
    state.SkipWithError(run.why.c_str());
    return;
  }
  OCMO *h = run.d.h;
  std::vector<double> rates(400, 4.5);
  std::vector<long> dates(400, 0);
  dates[1] = 20200101;
  OCMO_INDEX_FCAST fcast{};
  fcast.inf_index_fcast_method = OCMOINDEX_FCAST_MONTHLY_ANCHORED;
  fcast.inf_vindex_rates = rates.data();
  fcast.inf_vindex_dates = dates.data();
  fcast.inf_nindex_rates = static_cast<int32_t>(rates.size());
  OCMO_INDEX_FCAST *saved = h->ocmo_index_fcastp;
  h->ocmo_index_fcastp = &fcast;
  h->ocmo_calc_disc_margin = 9999;
  for (auto _ : state) benchmark::DoNotOptimize(ocmo_stats(h, 1, 0.0, OCMOPY_PRICE, 101.0));
  if (h->ocmot_disc_margin == 9999999.0) state.SkipWithError("no margin found");
  h->ocmo_calc_disc_margin = 0;
  h->ocmo_index_fcastp = saved;
}
BENCHMARK(BM_OcmoStatsPriceWithMargins)->Unit(benchmark::kMillisecond);

void BM_OcmoStatsSpreadAtDuration(benchmark::State &state) {
  RunFixture run;
  if (!run.ok) {
    state.SkipWithError(run.why.c_str());
    return;
  }
  OCMO *h = run.d.h;
  std::vector<double> nodes = {0.5, 1.0, 2.0, 5.0, 10.0, 30.0};
  std::vector<double> yields = {4.0, 4.1, 4.3, 4.6, 5.0, 5.3};
  h->ocmo_yldcrv_nodes = nodes.data();
  h->ocmo_yldcrv_vals = yields.data();
  h->ocmo_yldcrv_n_nodes = static_cast<int32_t>(nodes.size());
  h->ocmo_yldcrv_spread_method = 2;
  for (auto _ : state)
    benchmark::DoNotOptimize(ocmo_stats(h, 1, 0.0, OCMOPY_YLDCRV_SPREAD, 120.0));
  if (h->ocmot_yield == 9999999.0) state.SkipWithError("no yield found");
  h->ocmo_yldcrv_nodes = nullptr;
  h->ocmo_yldcrv_vals = nullptr;
}
BENCHMARK(BM_OcmoStatsSpreadAtDuration)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
