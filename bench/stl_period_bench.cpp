// The per-period steps of a student loan under status transfers, as the loan callback runs
// them in every period of the loan: the transfer start (the cohorts' shares) and the transfer
// period (the flows split into the cohorts, unpaid principal pushed into later buckets, the
// cohorts summed back). One iteration runs the first 120 periods of a 360-month loan with 10%
// moving into deferral and 5% into forbearance each period.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "api/ocmo_cfassum.h"
#include "collateral/studentloans/run_setup.h"
#include "collateral/studentloans/transfer_periods.h"
#include "collateral/studentloans/transfer_start.h"
#include "deal/items/group_setup.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/opened_deal.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

constexpr int32_t kTerm = 360;
constexpr int32_t kPeriods = 120;

struct TransferLoan {
  OCMOMISC settings = zero_settings();
  OpenedDeal d;
  cmop deal = nullptr;
  pool pip{};
  mb_work w{};
  wad area{};
  mb blk{};
  std::vector<std::vector<double>> vects;
  cfassum cfa{};
  cfa_stl scen{};
  cfa_stltsf tsf[2]{};
  double deferral[1] = {0.10}, forbearance[1] = {0.05};

  TransferLoan() {
    d.setup(&settings);
    deal = d.deal;
    deal->vect_len = 480;
    deal->has_student_loans = 1;
    cm_setup_group(deal, 1);
    pip.pi_groupno = 1;
    pip.pi_noamort_mos = -999;
    cm_malloc_pistlp(deal, &pip);
    w.w_wadp = &area;
    vects.assign(4, std::vector<double>(deal->vect_len + CMO_VECT_TAIL, 0.0));
    blk.mb_vbalance = vects[0].data();
    blk.mb_vprincipal = vects[1].data();
    blk.mb_vinterest = vects[2].data();
    blk.mb_vcashflow = vects[3].data();
    tsf[0] = {1, deferral, 0, nullptr, 0};
    tsf[1] = {1, forbearance, 0, nullptr, 0};
    scen.cfastl_tsfp[0] = &tsf[0];
    scen.cfastl_tsfp[1] = &tsf[1];
    cfa.cfa_stlp = &scen;
    deal->run.ocmo_cfassump = &cfa;
  }
  ~TransferLoan() {
    deal->run.ocmo_cfassump = nullptr;
    w.w_wadp = nullptr;
    cm_free_cmpiserv(deal, pip.pi_cmpiservp);
  }

  // A new run of the loan, then its periods with the flows of a level-paying loan.
  double run() {
    mb_work_fixed &f = w.fx;
    f = mb_work_fixed{};
    f.w_balance = 100000.0;
    f.w_gross_rate = 6.0;
    f.w_gross_mrate = 0.005;
    f.w_remterm = kTerm;
    f.w_unit_factor = f.w_survfrac = 1.0;
    cm_stl_init_wp(deal, &pip, &blk, &w);
    wstl &s = pip.pi_cmpiservp->cmpiserv_pistlp->pistl_wstl;
    for (int32_t p = 1; p <= kPeriods; ++p) {
      f.w_per = static_cast<int16_t>(p);
      const double level = f.w_balance * 0.005 / (1.0 - 1.0 / std::pow(1.005, kTerm - p + 1));
      f.w_pmt = level;
      cm_stl_tsf_start(deal, &pip, &w, *pip.pi_cmpiservp->cmpiserv_pistlp, s, p);
      const double interest = f.w_balance * 0.005;
      blk.mb_vbalance[p - 1] = f.w_balance;
      f.w_balance -= level - interest;
      blk.mb_vbalance[p] = f.w_balance;
      blk.mb_vinterest[p] = interest;
      blk.mb_vprincipal[p] = level - interest;
      blk.mb_vcashflow[p] = level;
      cm_stl_handle_tsf(deal, &pip, &blk, &w, p);
    }
    return f.w_balance;
  }
};

void BM_TransferPeriods(benchmark::State &state) {
  TransferLoan loan;
  for (auto _ : state) benchmark::DoNotOptimize(loan.run());
  state.SetItemsProcessed(state.iterations() * kPeriods);
}
BENCHMARK(BM_TransferPeriods)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
