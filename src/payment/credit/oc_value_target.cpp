// The OC value and OC target of the groups (see oc_value_target.h).
#include "payment/credit/oc_value_target.h"

#include <algorithm>
#include <vector>

#include "collateral/groups/coll_balances.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/oc_structures.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/credsupp_state.h"

namespace {

constexpr int32_t kLastTargetGroup = 255;

struct group_targets {
  std::vector<uint8_t> marked;
  std::vector<double> target, sum;
  bool all_covered = true;
};

// Notes the target of every group with an OC structure; false when none has one.
bool note_targets(cmop deal, group_targets &t) {
  const size_t n = static_cast<size_t>(std::max<int32_t>(deal->top_groupno, -1) + 1);
  t.marked.assign(n, 0);
  t.target.assign(n, 0.0);
  t.sum.assign(n, 0.0);
  bool any = false;
  for (int32_t g = 0; g <= std::min<int32_t>(deal->top_groupno, kLastTargetGroup); ++g) {
    const group *gp = cm_group_at(deal, g);
    if (!gp || !gp->g_oc) continue;
    t.marked[static_cast<size_t>(g)] = 1;
    t.target[static_cast<size_t>(g)] = gp->g_oc->oc_init_oct;
    any = true;
  }
  return any;
}

// The original balances of the blocks of ordinary, non-notional tranches that take part in credit
// support (the bonds the collateral backs), summed into every group that contains the block's
// group.
void sum_blocks(cmop deal, group_targets &t) {
  for (trp tr = deal->items.cmo_trp_list; tr; tr = tr->t_next) {
    if (tr->t_kind != CMO_TK_ORDINARY || tr->t_notional_type != 0) continue;
    for (const trblk *node = tr->t_blocks; node; node = node->next) {
      const blkp b = node->blk ? node->blk : cmo_blockno_p(deal, node->blk_no);
      if (!b) continue;
      const int32_t own = b->blk_groupno;
      if (own < 0 || own > deal->top_groupno || !t.marked[static_cast<size_t>(own)]) t.all_covered = false;
      if (!cm_cs_supported_block(b)) continue;
      for (int32_t g = 0; g <= deal->top_groupno; ++g)
        if (cm_group_at(deal, g) && cm_group_is_in_groupX(deal, own, g, 0))
          t.sum[static_cast<size_t>(g)] += b->blk_origbal * b->blk_factor;
    }
  }
}

} // namespace

void cm_build_oc_val_and_target_info(cmop deal) {
  group_targets t;
  if (!note_targets(deal, t)) return;
  sum_blocks(deal, t);
  double total_target = 0.0, total_value = 0.0;
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const size_t i = static_cast<size_t>(g);
    if (!t.marked[i]) continue;
    t.target[i] = std::min(t.target[i], t.sum[i]);
    total_target += t.target[i];
  }
  cm_group_oc &g0 = cm_group_cs(deal, 0);
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const size_t i = static_cast<size_t>(g);
    if (!t.marked[i]) continue;
    if (!t.all_covered) {
      g0.grp_oc_value = cm_coll_bal_lagmon(deal, 0, 0) - t.sum[0];
      g0.grp_oc_target = total_target;
      return;
    }
    cm_group_oc &oc = cm_group_cs(deal, g);
    oc.grp_oc_value = cm_coll_bal_lagmon(deal, g, 0) - t.sum[i];
    oc.grp_oc_target = t.target[i];
    total_value += oc.grp_oc_value;
  }
  g0.grp_oc_value = total_value;
  g0.grp_oc_target = total_target;
}
