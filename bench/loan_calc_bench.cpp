// Speed of the loan cash-flow calculator: 1,000 fixed-rate level-pay loans of 360 periods at a
// constant CPR, each a pool record converted into a calculator block (cm_pi_to_mbs) and run to
// pay-off by the multi-period driver (cmbs__calcflows_limited), beside a hand-written tight
// loop that computes the same figures (level_pay_portfolio_test checks that both agree to
// 1e-8), and once more with the per-period loan callback in every period. The goal is the
// calculator within twice the loop's time.
#include <benchmark/benchmark.h>

#include "support/level_pay_portfolio.h"

namespace {

using namespace level_pay;

const std::vector<loan> &loans() {
  static const std::vector<loan> all = portfolio(1000);
  return all;
}

void BM_LoanCalculator(benchmark::State &state) {
  engine e;
  for (auto _ : state) {
    double total = 0;
    for (const loan &l : loans()) {
      e.run(l);
      total += e.block->mb_vprincipal[kTerm];
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * loans().size() * kTerm);
}
BENCHMARK(BM_LoanCalculator)->Unit(benchmark::kMillisecond);

// The same loans with every period run through the per-period loan callback (set-up, period
// start with its pay date and day-count fractions, period end), as loans with loan-level
// features run.
void BM_LoanCalculatorWithCallback(benchmark::State &state) {
  engine e;
  for (auto _ : state) {
    double total = 0;
    for (const loan &l : loans()) {
      e.run(l, true);
      total += e.block->mb_vprincipal[kTerm];
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * loans().size() * kTerm);
}
BENCHMARK(BM_LoanCalculatorWithCallback)->Unit(benchmark::kMillisecond);

void BM_HandLoop(benchmark::State &state) {
  flows f;
  for (auto _ : state) {
    double total = 0;
    for (const loan &l : loans()) {
      hand_loop(l, &f);
      total += f.principal[kTerm];
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * loans().size() * kTerm);
}
BENCHMARK(BM_HandLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
