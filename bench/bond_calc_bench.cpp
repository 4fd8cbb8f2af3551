// Speed of the bond calculator on a 30-year semi-annual Treasury-style bond (4.75 %, actual/
// actual, settled between coupons): the yield from a price (one cash-flow build and the root
// finder over the present value), the price from a yield, and one cash-flow build alone.
#include <benchmark/benchmark.h>

#include "analytics/bond/bond_fixture.h"

namespace {

void thirty_year(BondRecord &r) {
  r.settle(8, 20, 2026);
  r.maturity(8, 15, 2056);
  r.coupon_bond(15, 4.75, 2);
}

void BM_BondYieldFromPrice(benchmark::State &state) {
  BondRecord r;
  thirty_year(r);
  const double price = bond__price(&r.b, 5.1);
  for (auto _ : state) benchmark::DoNotOptimize(bond__yield(&r.b, price));
  state.SetLabel("60 flows, one solve per iteration");
}
BENCHMARK(BM_BondYieldFromPrice);

void BM_BondPriceFromYield(benchmark::State &state) {
  BondRecord r;
  thirty_year(r);
  for (auto _ : state) benchmark::DoNotOptimize(bond__price(&r.b, 5.1));
}
BENCHMARK(BM_BondPriceFromYield);

void BM_BondCashFlowBuild(benchmark::State &state) {
  BondRecord r;
  thirty_year(r);
  for (auto _ : state) benchmark::DoNotOptimize(bond__calcflows(&r.b));
}
BENCHMARK(BM_BondCashFlowBuild);

} // namespace

BENCHMARK_MAIN();
