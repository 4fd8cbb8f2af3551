// Speed of the tranche statistics: the yield of a 360-period level-pay tranche from its price
// (the calendar method evaluated by the root finder), with the number of value-function
// evaluations one solve takes.
#include <benchmark/benchmark.h>

#include "analytics/pricing/tranche_measures.h"
#include "analytics/stats/stats_core.h"
#include "analytics/stats_fixture.h"
#include "collateral/calculator/root_solver.h"

namespace {

constexpr int32_t kPeriods = 360;

struct counted {
  cmop deal;
  int64_t calls = 0;
};

double counted_docalc(void *ctx, double rate) {
  auto *c = static_cast<counted *>(ctx);
  ++c->calls;
  return cmo_stats_docalc(c->deal, rate);
}

void BM_YieldFromPrice(benchmark::State &state) {
  StatsDeal d;
  d.level_stream(kPeriods, 7.5);
  const double price = d.hand_price(6.25, 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cmo__price(&d.deal, 1, 0, 0, price, 0.0, 0.0, 0.0));
  }
  // The same solve through a counting wrapper: evaluations of the value function per solve
  // (the first bracket holds the yield, so it is the only search).
  counted c{&d.deal};
  d.deal.stats.stats_method = CMO_STATS_PV;
  mbs__newton(&c, counted_docalc, 10.0, price, -10.0, 40.0, 1e-9, 1e-10);
  state.counters["evals_per_solve"] = static_cast<double>(c.calls);
  state.SetItemsProcessed(state.iterations() * kPeriods);
}
BENCHMARK(BM_YieldFromPrice)->Unit(benchmark::kMicrosecond);

void BM_PriceFromYield(benchmark::State &state) {
  StatsDeal d;
  d.level_stream(kPeriods, 7.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cmo__price(&d.deal, 1, 1, 0, 6.25, 0.0, 0.0, 0.0));
  }
  state.SetItemsProcessed(state.iterations() * kPeriods);
}
BENCHMARK(BM_PriceFromYield)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
