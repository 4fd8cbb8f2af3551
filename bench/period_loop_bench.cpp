// Speed of a whole cash-flow run beside its collateral run alone: a deal of ten sequential
// tranches over 1,000 fixed-rate level-pay loans of 360 months (the loan calculator
// benchmark's portfolio) is opened through the public interface from a deal file written here.
// The whole-run case runs ocmo_cashflows at a constant 6 CPR with every tranche stored; the
// collateral case runs the set-up and the collateral run of the same deal. A run that stops at
// a service that is not built yet, that pays no period or no principal, is skipped with the
// reason. Reported in loan-periods per second.
#include <benchmark/benchmark.h>

#include <string>

#include "api/foundation/entry_shell.h"
#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/calculator/conversions.h"
#include "collateral/run/deal_run.h"
#include "collateral/run/run_setup.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "sequential_loans_deal.h"
#include "support/level_pay_portfolio.h"
#include "support/temp_dir.h"

namespace {

constexpr int kLoans = 1000;
constexpr double kCpr = 6.0;

const std::vector<level_pay::loan> &loans() {
  static const std::vector<level_pay::loan> v = level_pay::portfolio(kLoans);
  return v;
}

// Whether the run paid the first tranche principal in its first period, as its store shows.
bool pays_principal(cmop deal) {
  cm_read_tranche_extended(deal, 1, deal->clock.startper, 1.0, 0);
  return deal->store.dskio_rec[DSKIOFLD_PRINCIPAL] > 0.0;
}

// The opened deal of a benchmark case.
struct BenchDeal : sequential_loans::opened_deal {
  BenchDeal() : opened_deal("PERIODBENCH", loans()) {}
  std::string last_error() const { return sequential_loans::last_error(h); }
};

void BM_WholeCashflowRun(benchmark::State &state) {
  BenchDeal d;
  if (!d.h) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  const cmo_clock &clock = d.h->ocmo_cmop->clock;
  double speeds[2] = {0.0, kCpr};
  for (auto _ : state) {
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    const std::string error = d.last_error();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    // A run whose last period lies before its first pays no period, and one whose first
    // tranche keeps its balance pays no principal: nothing worth measuring.
    if (clock.endper < clock.startper) {
      state.SkipWithError("the run pays no period: the deal clock's last period is before its first");
      break;
    }
    if (!pays_principal(d.h->ocmo_cmop)) {
      state.SkipWithError("the run pays no principal: the first tranche keeps its balance");
      break;
    }
    benchmark::DoNotOptimize(d.h->ocmo_tr_start_bal);
  }
  state.SetItemsProcessed(state.iterations() * kLoans * level_pay::kTerm);
}
BENCHMARK(BM_WholeCashflowRun)->Unit(benchmark::kMillisecond);

void constant_cpr(void *, mb *block, int32_t, int32_t, pool *, int32_t) {
  block->hd.mb_prp_rate = kCpr;
}

void BM_CollateralRunAlone(benchmark::State &state) {
  BenchDeal d;
  if (!d.h) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  cmop deal = d.h->ocmo_cmop;
  deal->run.run_prp_type = CMBS_PRP_CPR;
  int32_t last = 0;
  for (auto _ : state) {
    const int rc = ocmo_entry(d.h, "BENCH", [&] {
      cmo_setup_collat_cf(deal, 1);
      last = cmo_collat_cf(deal, &constant_cpr, 1);
    });
    if (rc != 0) {
      state.SkipWithError(d.last_error().c_str());
      break;
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * kLoans * level_pay::kTerm);
  state.counters["last_collper"] = last;
}
BENCHMARK(BM_CollateralRunAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
