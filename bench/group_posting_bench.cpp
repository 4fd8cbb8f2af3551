// Speed of posting pool periods into collateral groups: one 360-period pool posted period by
// period (cm_pool_to_coll_1per) into its group and two subset groups, then the group tree
// refreshed into the parent and the root (cm_refresh_group_tree with the standard collection).
// Reported per pool-period. The band case gives the pool's group rate bands at 4.0, 5.5 and
// 7.0, the pool a net rate of 6.0 (a third in the band at 5.5, two thirds in the band at 7.0)
// and its subset list the three band pseudo groups too, so that each period also goes into the
// bands and the band groups.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "collateral/conversion/collateral_services.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_posting.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/opened_deal.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/tranches/xrs_groups.h"
#include "parser/validation/xrs_fractions.h"

namespace {

constexpr int32_t kTerm = 360;
constexpr int32_t kCells = kTerm + 21;

// A deal with the pool's ground group 1 and subset groups 2 and 3 under parent 4, below the
// root 0, and a level-pay pool block of 360 periods; with `bands`, group 1's rate bands and
// their band groups 5 to 7 too.
struct posting_deal {
  OCMOMISC settings = zero_settings();
  OpenedDeal d;
  cmop deal = nullptr;
  group *g[8] = {};
  pool pip{};
  mb blk{};
  std::vector<double> vectors[5];
  int16_t groupnos[6] = {-1, 2, 3, 5, 6, 7};
  int8_t codes[6] = {0, 1, 1, 1, 1, 1};
  pi_subset_list list{2, groupnos, codes};
  pi_internal internal{};

  explicit posting_deal(bool bands) {
    cm_install_collateral_services();
    d.setup(&settings);
    deal = d.deal;
    deal->vect_len = kTerm;
    d.run([&] {
      for (int32_t k = 0; k < 5; ++k) g[k] = cm_setup_group(deal, k);
      if (bands) add_bands();
    });
    g[1]->gp_skip = g[2]->gp_skip = g[3]->gp_skip = CMO_GP_GROUND_LINES;
    subgroups(0, {4});
    if (bands)
      subgroups(4, {1, 2, 3, 5, 6, 7});
    else
      subgroups(4, {1, 2, 3});
    deal->grp.cmo_nsubset_groups = bands ? 5 : 2;
    list.sl_count = bands ? 5 : 2;
    internal.pint_subset_groups = &list;
    pip.pi_internalp = &internal;
    pip.pi_groupno = 1;
    pip.pi_wac = 6.0;
    pip.pi_servfee = 0.25;
    pip.pi_pct = pip.pi_int_pct = 100.0;
    pip.pi_remterm = kTerm;
    fill_block();
    if (bands) d.run([&] { cmo_calc_default_pip_xrs_fracs(deal, &pip, pip.pi_wac, nullptr, nullptr); });
  }
  ~posting_deal() { cmo_release(deal, pip.pi_xrs_frac); }
  // Group 1's bands, and a band group below it for each, in the pool's subset list.
  void add_bands() {
    const double rates[] = {4.0, 5.5, 7.0};
    for (int32_t k = 0; k < 3; ++k) {
      cm_add_group_band(deal, g[1], rates[k]);
      group *b = g[5 + k] = cm_setup_group(deal, 5 + k);
      b->gp_kind = CMO_GROUP_XRS;
      b->gp_skip = CMO_GP_GROUND_LINES;
      cm_add_group_band(deal, b, rates[k])->xrs_bandno = k + 1;
      subgroups(5 + k, {1});
    }
  }
  void subgroups(int32_t parent, std::initializer_list<int16_t> subs) {
    group *p = g[parent];
    p->gp_nsubgroups = static_cast<int16_t>(subs.size());
    p->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, p->gp_nsubgroups);
    std::copy(subs.begin(), subs.end(), p->gp_vsubgroups);
  }
  // Balance 100,000 paid down in equal principal parts, interest at 6 %.
  void fill_block() {
    double *mb::*fields[] = {&mb::mb_vbalance, &mb::mb_vprincipal, &mb::mb_vinterest,
                             &mb::mb_vcashflow, &mb::mb_vschedprincipal};
    for (int32_t k = 0; k < 5; ++k) {
      vectors[k].assign(kCells, 0.0);
      blk.*fields[k] = vectors[k].data();
    }
    const double step = 100000.0 / kTerm;
    for (int32_t p = 0; p <= kTerm; ++p) blk.mb_vbalance[p] = 100000.0 - step * p;
    for (int32_t p = 1; p <= kTerm; ++p) {
      blk.mb_vprincipal[p] = blk.mb_vschedprincipal[p] = step;
      blk.mb_vinterest[p] = blk.mb_vbalance[p - 1] * 0.005;
      blk.mb_vcashflow[p] = step + blk.mb_vinterest[p];
    }
  }
};

// state.range(0): 1 with the rate bands and their band groups.
void BM_PostPoolAndRefresh(benchmark::State &state) {
  posting_deal s(state.range(0) != 0);
  if (state.range(0) != 0 && !s.pip.pi_xrs_frac) {
    state.SkipWithError("the pool has no band fractions");
    return;
  }
  for (auto _ : state) {
    s.d.run([&] {
      for (group *x : s.g)
        if (x && x != s.g[0] && x != s.g[4]) cm_cleanup_grp(s.deal, x, kTerm);
      for (int32_t p = 0; p <= kTerm; ++p)
        cm_pool_to_coll_1per(s.deal, p, &s.pip, &s.blk, &s.blk, s.g[1], 1, 0, 0);
      cm_refresh_group_tree(s.deal, 1, kTerm, nullptr, nullptr, nullptr);
    });
    benchmark::DoNotOptimize(s.g[0]->run.gp_mb.mb_vprincipal[kTerm]);
  }
  state.SetItemsProcessed(state.iterations() * (kTerm + 1));
}
BENCHMARK(BM_PostPoolAndRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
