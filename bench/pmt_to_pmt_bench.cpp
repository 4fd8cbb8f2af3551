// Speed of runs paid month by month: ocmo_set_pmt_to_pmt_mode, then ocmo_pay_1period for each
// month until the run says it is complete, at a constant 1 SMM given by the prepayment
// callback. Two deals, opened through the public interface from deal files written here: a deal
// of ten sequential tranches over 200 fixed-rate level-pay loans of 360 months (the loan
// calculator benchmark's portfolio), reported in loan-periods per second; and a parent that
// holds half of a child deal's first tranche, its child run month by month beneath it, with
// and without the child's periods moved onto the parent's collateral periods (determined in the
// month before the pay month), reported in months per second. A run that stops at a service
// that is not built yet, or pays no month, is skipped with the reason.
#include <benchmark/benchmark.h>

#include <string>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "deal/record/deal.h"
#include "sequential_loans_deal.h"
#include "support/level_pay_portfolio.h"
#include "support/reremic_parent.h"

namespace {

constexpr int kLoans = 200;
constexpr double kSmm = 0.01;
constexpr int kMaxMonths = 400;

double constant_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return kSmm; }

const std::vector<level_pay::loan> &loans() {
  static const std::vector<level_pay::loan> v = level_pay::portfolio(kLoans);
  return v;
}

using sequential_loans::last_error;

// The run set up and paid month by month to its end; the months paid, or -1 after an error
// (its message in `error`).
int pay_all_months(OCMO *h, std::string &error) {
  ocmo_set_pmt_to_pmt_mode(h, 0, constant_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  error = last_error(h);
  if (!error.empty()) return -1;
  int m = 1;
  for (; m <= kMaxMonths; ++m) {
    const int done = ocmo_pay_1period(h, m, nullptr, nullptr, nullptr, nullptr);
    error = last_error(h);
    if (!error.empty()) return -1;
    if (done) break;
  }
  return m;
}

// Runs the months of `h` once per iteration; false after the run was skipped.
bool run_months(benchmark::State &state, OCMO *h, int &months) {
  for (auto _ : state) {
    std::string error;
    months = pay_all_months(h, error);
    if (months < 0) {
      state.SkipWithError(error.c_str());
      return false;
    }
    if (months <= 1) {
      state.SkipWithError("the run pays no month");
      return false;
    }
  }
  return true;
}

void BM_LoansMonthByMonth(benchmark::State &state) {
  sequential_loans::opened_deal d("PMTBENCH", loans());
  if (!d.h) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  int months = 0;
  if (!run_months(state, d.h, months)) return;
  state.SetItemsProcessed(state.iterations() * kLoans * months);
  state.counters["months"] = months;
}
BENCHMARK(BM_LoansMonthByMonth)->Unit(benchmark::kMillisecond);

// range(0): 1 moves the child's periods onto the parent's collateral periods.
void BM_ReremicMonthByMonth(benchmark::State &state) {
  ReremicParent p("C KIDDEAL FNMA A 300000");
  if (!p.h) {
    state.SkipWithError(p.error().c_str());
    return;
  }
  if (state.range(0)) {
    p.deal()->run.pool_to_coll_shift = 1;
    p.deal()->clock.dci.dci_collat_determination_day = 28;
    p.deal()->clock.dci.dci_determ_months = 1;
  }
  int months = 0;
  if (!run_months(state, p.h, months)) return;
  state.SetItemsProcessed(state.iterations() * months);
  state.counters["months"] = months;
}
BENCHMARK(BM_ReremicMonthByMonth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
