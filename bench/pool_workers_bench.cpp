// Speed of a deal's pools on pool workers: a deal of 1,000 fixed-rate level-pay loans of 360
// months (the loan calculator benchmark's portfolio) in four groups, written here, opened through
// the public interface without threads (argument 0) and with 2, 4 and 8 forced pool workers.
// BM_PoolWorkersCollateralRun times the collateral run (its set-up on the deal and every copy,
// then cmo_collat_cf at each loan's own CPR) on a thread with a slot bound in cash-flow mode, as
// a threaded cash-flow run has it; BM_PoolWorkersCashflows times the whole ocmo_cashflows at
// 6 CPR. Reported in loan-periods per second.
#include <benchmark/benchmark.h>

#include <string>

#include "api/foundation/entry_shell.h"
#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/calculator/conversions.h"
#include "collateral/run/deal_run.h"
#include "collateral/run/run_setup.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"
#include "support/level_pay_deal.h"
#include "support/temp_dir.h"

namespace {

// Two tranches over the loans, spread over four groups under group 0. No DEAL_CLOCK_INFO: the
// clock starts at the first block's NEXT date, the kind of clock the pool workers take.
std::string deal_text() {
  return level_pay::deal_file("WORKBENCH", "", "20240325", level_pay::deal_loans(), 'W', 4);
}

// The deal opened with the argument's pool-worker count (0: no threads).
struct Opened {
  TempDir dir{"ocmo_pool_workers_bench"};
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  explicit Opened(int64_t workers) {
    dir.put("workbench.cdi", deal_text());
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    if (workers > 0) {
      s.ocmomisc_alteruse.altu_v_max_threads[2] = static_cast<int32_t>(10000 + workers);
      s.ocmomisc_alteruse.altu_v_max_threads[3] = static_cast<int32_t>(10000 + workers);
    }
    h = ocmo_deal(&s, dirs.c_str(), "WORKBENCH", 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~Opened() { ocmo_free(&h); }
  const char *error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "not opened"; }
};

// One collateral run with a slot bound in cash-flow mode when the deal has threads.
bool collateral_run(OCMO *h) {
  cmop deal = h->ocmo_cmop;
  cmoth_ctrl *c = deal->thctrl;
  if (c) {
    c->error_raised = 0;
    c->mode = CMOTH_MODE_CASHFLOW;
    cm_thread_connect_cmoth_envp(deal, cmo_thread_get_envp(deal, c, 1), 1);
  }
  const int rc = ocmo_entry(h, "BENCH", [&] {
    cmo_poolscf *cursor = deal->pw.copies;
    for (cmop d = deal; d; d = cm_thread_next_poolscf_cmop(deal, &cursor)) {
      d->run.run_prp_type = CMBS_PRP_CPR;
      cmo_setup_collat_cf(d, 1);
    }
    benchmark::DoNotOptimize(cmo_collat_cf(deal, &level_pay::deal_loan_cpr, 1));
  });
  if (c) {
    cmoth_envp slot = deal->th.bound_slot;
    cm_thread_disconnect_cmoth_envp(deal, nullptr);
    if (slot) cm_thread_give_back_envp(deal, c, slot);
    c->mode = CMOTH_MODE_OFF;
  }
  return rc == 0;
}

void BM_PoolWorkersCollateralRun(benchmark::State &state) {
  Opened o(state.range(0));
  if (!o.h) return state.SkipWithError(o.error());
  o.h->ocmo_cfassum.cfa_speed_type = CMBS_PRP_CPR;
  for (auto _ : state)
    if (!collateral_run(o.h)) return state.SkipWithError("the collateral run failed");
  state.SetItemsProcessed(state.iterations() * level_pay::kDealLoans * level_pay::kTerm);
}
BENCHMARK(BM_PoolWorkersCollateralRun)->Arg(0)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PoolWorkersCashflows(benchmark::State &state) {
  Opened o(state.range(0));
  if (!o.h) return state.SkipWithError(o.error());
  double speeds[2] = {0.0, 6.0};
  for (auto _ : state) {
    o.h->ocmo_run_stage = 0;
    ocmo_cashflows(o.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    if (o.h->ocmo_run_stage != 4) return state.SkipWithError("the cash-flow run failed");
  }
  state.SetItemsProcessed(state.iterations() * level_pay::kDealLoans * level_pay::kTerm);
}
BENCHMARK(BM_PoolWorkersCashflows)->Arg(0)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
