// Speed of the collateral run of a deal: a deal of 1,000 fixed-rate level-pay loans of 360
// months (the loan calculator benchmark's portfolio, each at its own constant CPR) is opened
// through the public interface from a deal file written here, and every iteration runs its
// set-up and its collateral run (cmo_setup_collat_cf, cmo_collat_cf) into its groups. Reported
// in loan-periods per second. The argument is the thread count: the run starts no pool workers
// yet, so counts above 1 are skipped with the reason.
#include <benchmark/benchmark.h>

#include <string>

#include "api/foundation/entry_shell.h"
#include "api/handle/open_fixture.h"
#include "collateral/calculator/conversions.h"
#include "collateral/run/deal_run.h"
#include "collateral/run/run_setup.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"
#include "support/level_pay_deal.h"
#include "support/temp_dir.h"

namespace {

// The deal file: two tranches over the loans, all in group 1.
std::string deal_text() {
  return level_pay::deal_file("BENCHDEAL", "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240225\n",
                              "20240125", level_pay::deal_loans(), 'L', 1);
}

void BM_DealCollateralRun(benchmark::State &state) {
  if (state.range(0) > 1) {
    state.SkipWithError("the collateral run starts no pool workers yet");
    return;
  }
  TempDir dir("ocmo_collateral_run_bench");
  dir.put("benchdeal.cdi", deal_text());
  const std::string dirs = dir.dir.string() + " " + dir.dir.string();
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  OCMO *h = ocmo_deal(&s, dirs.c_str(), "BENCHDEAL", 0, 0, 0, 0, nullptr, nullptr);
  if (!h) {
    state.SkipWithError(s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "the deal did not open");
    return;
  }
  h->ocmo_return_if_error = 1;
  cmop deal = h->ocmo_cmop;
  deal->run.run_prp_type = CMBS_PRP_CPR;
  int32_t last = 0;
  for (auto _ : state) {
    const int rc = ocmo_entry(h, "BENCH", [&] {
      cmo_setup_collat_cf(deal, 1);
      last = cmo_collat_cf(deal, &level_pay::deal_loan_cpr, 1);
    });
    if (rc != 0) {
      state.SkipWithError("the collateral run failed");
      break;
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * level_pay::kDealLoans * level_pay::kTerm);
  state.counters["last_collper"] = last;
  ocmo_free(&h);
}
BENCHMARK(BM_DealCollateralRun)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
