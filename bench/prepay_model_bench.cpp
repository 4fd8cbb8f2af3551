// The demonstration prepayment model's prepayment function, which a run calls once for every
// pool: 360 months of S-curve, seasoning and seasonal factor for one pool of the plain fixture
// deal, on the test path of the seven-year Treasury.
#include <benchmark/benchmark.h>

#include <vector>

#include "collateral/prepaymodels/demo_model.h"
#include "collateral/prepaymodels/pool_walk.h"
#include "collateral/prepaymodels/model_deal.h" // tests/: the fixture deal with a model

namespace {

void BM_DemoPrepayFcn(benchmark::State &state) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  if (!d.h) {
    state.SkipWithError("PLAINRUN did not open");
    return;
  }
  ppmdl_count_npools(d.h, ppmdl_3rd_party_loan_setup);
  const std::vector<double> path = test_cmt7_path();
  std::copy(path.begin(), path.end(), d.record()->rate_vects[7]->begin());
  pool *p = d.deal()->run.pools;
  std::vector<double> speeds(CMO_PPMDL_NMONTHS + 1, 0.0);
  for (auto _ : state) {
    wrap_demo_prepay_fcn(d.h, p, 0, 1, CMO_PPMDL_NMONTHS, speeds.data());
    benchmark::DoNotOptimize(speeds.data());
  }
  state.SetItemsProcessed(state.iterations() * CMO_PPMDL_NMONTHS);
}
BENCHMARK(BM_DemoPrepayFcn);

} // namespace

BENCHMARK_MAIN();
