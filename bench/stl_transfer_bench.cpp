// The per-period arithmetic of a student loan under status transfers: the recast of the
// payment over a full set of maturity buckets, and the decomposition of a partly paid balance
// into buckets, as a cohort does it each period. The factor cache stays warm, as it does while
// the rate holds.
#include <benchmark/benchmark.h>

#include <vector>

#include "collateral/studentloans/transfer_amortisation.h"
#include "deal/runstate/loan_work.h"

namespace {

void BM_RecastOver360Buckets(benchmark::State &state) {
  wstl w;
  w.wstl_bucket.assign(381, 0.0);
  for (int j = 1; j <= 360; ++j) w.wstl_bucket[j] = 100.0;
  w.wstl_bucket_first = 1;
  w.wstl_bucket_last = 360;
  mb_work work{};
  for (auto _ : state) {
    cm_stl_tsf_recast(nullptr, 1, &work, w, 0.005);
    benchmark::DoNotOptimize(work.fx.w_pmt);
  }
}
BENCHMARK(BM_RecastOver360Buckets);

void BM_ExtendedBalances(benchmark::State &state) {
  wstl w;
  cm_stl_tsf_reset_amort_rate(nullptr, w, 0.005);
  const double pmt = cm_stl_tsf_comp_pi(nullptr, w, 10000.0, 120, 0);
  std::vector<double> out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        cm_stl_tsf_calc_extbals(nullptr, w, 10000.0, pmt * 0.5, 12, static_cast<int32_t>(state.range(0)), out));
  }
}
BENCHMARK(BM_ExtendedBalances)->Arg(60)->Arg(480);

} // namespace

BENCHMARK_MAIN();
