// Speed of the collateral projection of one bond-data pool: a 30-year semi-annual domestic
// corporate (6 %, 30/360) converted, priced once for its flows and spread onto 361 monthly
// periods with the balance walk; once plain and once called at par on a coupon date.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// The projection's header (with the deal record) comes first: a business-day enum behind it has
// a member named like the bond calculator's BD_NONE macro.
#include "analytics/bondpools/pi_bond_calc.h"

#include "analytics/bond/bond_fixture.h"
#include "analytics/bondpools/pibond_fixture.h"
#include "api/ocmo_pibond.h"

namespace {

constexpr int32_t kCapacity = 720;

pibond thirty_year() { return domestic_corporate(20250115, 20250715, 20550115); }

void project(benchmark::State &state, pibond p, int32_t optional_redeems) {
  BondRecord r;
  r.b.bd_sink_amounts = r.sink.data();
  std::vector<double> v[5];
  for (auto &x : v) x.resize(kCapacity + 21);
  const pibond_targets t{v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data()};
  pibond_run run;
  run.settle = 20250801;
  run.optional_redeems = optional_redeems;
  run.capacity = kCapacity;
  for (auto _ : state) benchmark::DoNotOptimize(pibond_project(nullptr, &p, &r.b, run, t));
}

void BM_BondPoolProjection(benchmark::State &state) {
  project(state, thirty_year(), 0);
  state.SetLabel("30 years of semi-annual flows");
}
BENCHMARK(BM_BondPoolProjection);

void BM_BondPoolProjectionCalled(benchmark::State &state) {
  static int32_t dates[] = {20350115};
  static double prices[] = {100.0};
  pibond p = thirty_year();
  p.pib_n_calls = 1, p.pib_call_dates = dates, p.pib_call_prices = prices;
  project(state, p, 1);
  state.SetLabel("called after 10 years");
}
BENCHMARK(BM_BondPoolProjectionCalled);

} // namespace

BENCHMARK_MAIN();
