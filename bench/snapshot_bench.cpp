// Speed of the deal-state snapshots, which the CCP holdback refreezes at the start of every idle
// period and the one-period step around each period: a refreeze and a thaw of CCPCALL (two
// tranches over two loans, a class tree and a call) after a whole run at 6 CPR, and the whole run
// itself without and with a CCP holdback whose recovery is due at once (the holdback then only
// freezes, every period). Reported per call and in periods per second.
#include <benchmark/benchmark.h>

#include <string>

#include "api/addlinfo/addl_info.h"
#include "api/handle/opened_deal.h"
#include "api/handle/period_watch.h"
#include "api/ocmo_addl_info.h"
#include "deal/runstate/snapshots.h"
#include "payment/holdbacks/ccp_holdback.h"

namespace {

const std::string kDirs = std::string(OCMO_TEST_DATA) + "/payment/holdbacks " +
                          std::string(OCMO_TEST_DATA) + "/payment/holdbacks";

// Sets the CCP holdback record of request 227 (NULL removes it).
void set_holdback(OpenedDeal &d, ocmoccphb *rec) {
  OCMO_ADDL_INFO &i = *cm_addlinfo_record_of(d.h);
  i.inpval_int = i.inpval_date = 0;
  i.inpval_dbl = 0.0;
  i.inpval_str = nullptr;
  i.inpval_ptr = rec;
  ocmo_addl_info(d.h, OCMOADDLINFO_SET_CCP_HOLDBACK, 0);
}

void run(OpenedDeal &d) {
  d.h->ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL] = 2;
  run_watching_periods(d, 6.0, [](cmop, int32_t) {});
}

// Times `op` on CCPCALL after a whole run, with a snapshot made then.
template <class Op> void on_run_deal(benchmark::State &state, Op op) {
  OpenedDeal d("CCPCALL", kDirs);
  if (!d.h) return state.SkipWithError("CCPCALL not opened");
  run(d);
  cmcpy_mod *snap = cmcpy_malloc_mod(d.deal(), nullptr);
  for (auto _ : state) op(d.deal(), snap);
  cmcpy_free_mod(d.deal(), &snap, 1);
}

void BM_Refreeze(benchmark::State &state) { on_run_deal(state, cmcpy_refreeze); }
BENCHMARK(BM_Refreeze);

void BM_Thaw(benchmark::State &state) { on_run_deal(state, cmcpy_thaw); }
BENCHMARK(BM_Thaw);

// The whole run; argument 1 with a CCP holdback of 10% recovered at once.
void BM_RunWithHoldback(benchmark::State &state) {
  OpenedDeal d("CCPCALL", kDirs);
  if (!d.h) return state.SkipWithError("CCPCALL not opened");
  ocmoccphb rec{1, 0.1, 1.0, 0};
  if (state.range(0)) set_holdback(d, &rec);
  int64_t periods = 0;
  for (auto _ : state) {
    run(d);
    if (d.h->ocmo_run_stage != 4) return state.SkipWithError(d.last_error().c_str());
    periods += d.deal()->curper - d.deal()->clock.startper + 1;
  }
  state.counters["periods/s"] = benchmark::Counter(static_cast<double>(periods), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunWithHoldback)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
