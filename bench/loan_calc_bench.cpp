// Speed of the loan cash-flow calculator: 1,000 fixed-rate level-pay loans of 360 periods at a
// constant CPR, each a pool record converted into a calculator block (cm_pi_to_mbs) and run to
// pay-off by the multi-period driver (cmbs__calcflows_limited), beside a hand-written tight
// loop that computes the same figures (level_pay_portfolio_test checks that both agree to
// 1e-8), and once more with the per-period loan callback in every period. The goal is the
// calculator within twice the loop's time.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "deal/input/record_reader.h"
#include "deal/items/pool_side_records.h"
#include "parser/features/pik_info.h"
#include "support/level_pay_portfolio.h"

namespace {

using namespace level_pay;

const std::vector<loan> &loans() {
  static const std::vector<loan> all = portfolio(1000);
  return all;
}

// Runs the portfolio through the engine in every iteration, with the per-period loan callback
// when `callback` is set.
void run_portfolio(benchmark::State &state, engine &e, bool callback) {
  for (auto _ : state) {
    double total = 0;
    for (const loan &l : loans()) {
      e.run(l, callback);
      total += e.block->mb_vprincipal[kTerm];
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * loans().size() * kTerm);
}

void BM_LoanCalculator(benchmark::State &state) {
  engine e;
  run_portfolio(state, e, false);
}
BENCHMARK(BM_LoanCalculator)->Unit(benchmark::kMillisecond);

// The same loans with every period run through the per-period loan callback (set-up, period
// start with its pay date and day-count fractions, period end), as loans with loan-level
// features run.
void BM_LoanCalculatorWithCallback(benchmark::State &state) {
  engine e;
  run_portfolio(state, e, true);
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

// The same loans paying part of their interest in kind: each period the callback gives the
// fraction of the PIK rate (code 19), a fixed 2 % (argument 0) or a per-loan formula of the
// same value (argument 1), read from the line's PIK keyword.
void BM_LoanCalculatorPik(benchmark::State &state) {
  engine e;
  const char *text =
      state.range(0) ? "( (2 + 0 * CURMONTH) STARTBAL 1000 )" : "( 2 STARTBAL 1000 )";
  std::snprintf(e.d.deal->rec_buf, CMO_REC_MAXLEN + 1, "%s", text);
  e.d.deal->rec_cursor = e.d.deal->rec_buf;
  if (e.d.run([&] { cm_pars_pik_info(e.d.deal, &e.p); }) != 0) {
    state.SkipWithError("the PIK keyword was refused");
    return;
  }
  run_portfolio(state, e, true);
  cm_free_cmpiserv(e.d.deal, e.p.pi_cmpiservp);
}
BENCHMARK(BM_LoanCalculatorPik)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
