// The period-end hand-off of a pool period's posting (see collateral/groups/pool_post_state.h):
// the pool's interest shortfalls from prepayments and its mortgage-due interest go to every
// entry's group with the entry's participation factor, and the period's band fractions are
// released.
#include "collateral/groups/excess_interest.h"
#include "collateral/groups/pool_post_state.h"
#include "collateral/groups/pool_posting.h"
#include "collateral/groups/pool_terms.h"
#include "collateral/groups/xrs_bands.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/memory_blocks.h"

namespace {

constexpr uint8_t kFullStatistic = 0; // prepayments are prepayments in full

double at(const double *v, int32_t p) { return v ? v[p] : 0.0; }

struct hand_off {
  double s1 = 0.0, s2 = 0.0, mtgdue = 0.0;
  bool wanted = false;
};

// Rule 3: shortfalls of the period's prepayments.
void prepayment_shortfalls(const cmo_pool_post &st, hand_off &h) {
  cmop deal = st.deal;
  if (deal->intshort_mode != 1 || st.pip->pi_cmop) return;
  const mb &b = *st.block;
  const int32_t p = st.p;
  double prepaid = at(b.mb_vprincipal, p) - at(b.mb_vschedprincipal, p) - at(b.mb_vrecovprincipal, p);
  if (b.mb_vballoon) prepaid += b.mb_vballoon[p];
  const cfassum *a = cm_run_cfassum(deal);
  const bool full = !a || a->cfa_prepay_method == kFullStatistic;
  cm_calc_intshort_1pool(deal, st.coupon, full ? prepaid : 0.0, full ? 0.0 : prepaid, &h.s1, &h.s2);
  if (h.s1 != 0.0 || h.s2 != 0.0) h.wanted = true;
}

void release_fractions(const cmo_pool_post &st) {
  mb &b = *st.block;
  if (!b.mb_xrs_frac) return;
  if (b.mb_xrs_frac != st.pip->pi_xrs_frac) cmo_release(st.deal, b.mb_xrs_frac);
  b.mb_xrs_frac = nullptr;
}

} // namespace

void cm_post_period_end(cmo_pool_post &st) {
  cmop deal = st.deal;
  if (!(st.pass & CMO_POST_STATUS_BLOCK) && deal->items.cmo_whole_loan) {
    hand_off h;
    prepayment_shortfalls(st, h);
    if (deal->front.uses_coll_netrate_mtgdue) {
      h.mtgdue = st.monthly * st.coupon;
      h.wanted = true;
    }
    if (st.subset == 0 || at(st.block->mb_vprepaypenalty, st.p) != 0.0) h.wanted = true;
    const int32_t first = st.pseudo && st.own->gp_kind != CMO_GROUP_ORDINARY ? 1 : 0;
    for (int32_t i = first; h.wanted && i < st.ntargets; ++i) {
      const cmo_post_target &t = st.targets[i];
      if (i >= 1 && t.member == 3) continue;
      cm_coll_groupno_updates_2(deal, st.pip, t.g, st.subset, st.p, h.s1, h.s2, h.mtgdue, t.slot_factor, st.block);
    }
    if (st.own->gp_kind == CMO_GROUP_ORDINARY && cm_group_nbands(st.own) > 0 && !st.pseudo)
      cm_group_1per_xrs_frac(deal, st.pip, st.block, st.p);
  }
  release_fractions(st);
}
