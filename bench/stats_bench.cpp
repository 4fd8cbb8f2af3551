// Speed of the tranche statistics on the flows of a real run: the new-issue pass-through fixture
// (400 million, 360 months) is opened and run at 165 PSA through the public interface, and its
// tranche's 360 stored periods are priced. Timed: the yield from a price (the calendar method
// evaluated by the root finder), with the value-function evaluations one solve takes, the price
// from a yield, and the whole public call ocmo_stats in price-to-yield mode.
#include <benchmark/benchmark.h>

#include <string>

#include "analytics/pricing/tranche_measures.h"
#include "analytics/stats/stats_core.h"
#include "analytics/stats_fixture.h"
#include "api/ocmo_stats.h"
#include "collateral/calculator/root_solver.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

#include "newissue_run.h"

namespace {

constexpr int32_t kPeriods = 360;

// The statistics deal with the run's tranche-1 flows as its stream: principal, interest, cash
// flow and balance of each stored period.
void load_run_stream(StatsDeal &s, cmop deal) {
  std::vector<double> prin(kPeriods, 0.0);
  s.stream(400'000'000.0, prin, 0.0);
  for (int32_t m = 1; m <= kPeriods; ++m) {
    cm_read_tranche_extended(deal, 1, deal->clock.startper + m - 1, 1.0, 0);
    const double *rec = deal->store.dskio_rec;
    s.principal[m] = rec[DSKIOFLD_PRINCIPAL];
    s.interest[m] = rec[DSKIOFLD_INTEREST];
    s.cashflow[m] = rec[DSKIOFLD_PRINCIPAL] + rec[DSKIOFLD_INTEREST];
    s.balance[m] = rec[DSKIOFLD_BALANCE];
  }
}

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
  RunFixture run;
  if (!run.ok) {
    state.SkipWithError(run.why.c_str());
    return;
  }
  StatsDeal d;
  load_run_stream(d, run.d.deal());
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
  RunFixture run;
  if (!run.ok) {
    state.SkipWithError(run.why.c_str());
    return;
  }
  StatsDeal d;
  load_run_stream(d, run.d.deal());
  for (auto _ : state) {
    benchmark::DoNotOptimize(cmo__price(&d.deal, 1, 1, 0, 6.25, 0.0, 0.0, 0.0));
  }
  state.SetItemsProcessed(state.iterations() * kPeriods);
}
BENCHMARK(BM_PriceFromYield)->Unit(benchmark::kMicrosecond);

// The public call on the run's tranche: the position's set-up from the stored records and the
// yield search, as a caller pays for it.
void BM_OcmoStatsYieldFromPrice(benchmark::State &state) {
  RunFixture run;
  if (!run.ok) {
    state.SkipWithError(run.why.c_str());
    return;
  }
  OCMO *h = run.d.h;
  if (ocmo_stats(h, 1, 0.0, OCMOPY_YIELD, 6.25) != 0) {
    state.SkipWithError(run.d.last_error().c_str());
    return;
  }
  const double price = h->ocmot_price;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ocmo_stats(h, 1, 0.0, OCMOPY_PRICE, price));
  }
  state.SetItemsProcessed(state.iterations() * kPeriods);
}
BENCHMARK(BM_OcmoStatsYieldFromPrice)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
