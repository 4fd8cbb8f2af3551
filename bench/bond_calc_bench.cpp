// Speed of the bond calculator on a 30-year semi-annual Treasury-style bond (4.75 %, actual/
// actual, settled between coupons): the yield from a price (one cash-flow build and the root
// finder over the present value), the price from a yield, one cash-flow build alone, the
// discount margin of a quarterly floater, and the yields to a call schedule.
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

// A 10-year quarterly floater resetting with its coupons at a rising index plus 1 %.
void BM_BondDiscountMargin(benchmark::State &state) {
  BondRecord r;
  r.settle(3, 1, 2026);
  r.maturity(3, 15, 2036);
  r.coupon_bond(15, 5.0, 4);
  for (int32_t j = 0; j < 41; ++j) r.index[j] = 3.0 + 0.05 * j;
  r.b.bd_n_index = 41;
  r.margins[0] = 1.0;
  r.b.bd_n_margins = 1;
  r.b.bd_reset_freq = 4;
  r.b.bd_next_reset_month = 3, r.b.bd_next_reset_day = 15, r.b.bd_next_reset_year = 2026;
  bond__ratecalc(&r.b);
  for (auto _ : state) benchmark::DoNotOptimize(bond__disc_margin(&r.b, 0, 5.5));
  state.SetLabel("41 flows, price then margin solve");
}
BENCHMARK(BM_BondDiscountMargin);

// Yearly calls from 2031 to 2055, half of them between coupon dates.
void BM_BondYieldToCalls(benchmark::State &state) {
  BondRecord r;
  thirty_year(r);
  int32_t dates[25];
  double prices[25], yields[25];
  for (int32_t i = 0; i < 25; ++i)
    dates[i] = serial(i % 2 ? 8 : 11, 15, 2031 + i), prices[i] = 100.0 + (25 - i) * 0.1;
  for (auto _ : state)
    benchmark::DoNotOptimize(bond__yield_to_opt(&r.b, 99.0, 25, dates, prices, nullptr, yields, nullptr,
                                                nullptr, nullptr, nullptr, nullptr));
  state.SetLabel("25 option dates and maturity");
}
BENCHMARK(BM_BondYieldToCalls);

} // namespace

BENCHMARK_MAIN();
