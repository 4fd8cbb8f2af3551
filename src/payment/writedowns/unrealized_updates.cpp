#include "payment/writedowns/unrealized_updates.h"

#include <algorithm>
#include <cmath>

#include "deal/errors/not_supported.h"
#include "deal/items/deal_settings.h"
#include "deal/items/exchanges.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"
#include "payment/credit/credsupp_state.h"
#include "payment/credit/scale_factors.h"
#include "payment/posting/tranche_mapping.h"
#include "payment/writedowns/class_writedown.h"
#include "payment/writedowns/unrealized_writedowns.h"
#include "payment/writedowns/writedown_state.h"

namespace {

constexpr double kBalance = 0.0005;
constexpr double kChange = 5e-05;
constexpr double kCombineTolerance = 1.0;

// The credit-support record of the block in the slot, or NULL while the credit model has none.
const cmo_credsupp *own_record(cmop deal, const block *b, int32_t slot) {
  const std::vector<cmo_blk_credsupp> &v = deal->credit_model.blocks;
  const size_t no = static_cast<size_t>(b->blk_no);
  return b->blk_no > 0 && no < v.size() ? &v[no].own[slot] : nullptr;
}

// Fully insured by the record. The handle's setting that ignores the insured status does not
// reach the deal record, so the status always counts.
bool insured(const cmo_credsupp *r) { return r && r->cs_fully_insured; }

// A child deal whose top deal asks for group-directed implied writedowns measures the change
// against the group-directed amount of the latest update. The handle's own group-directed
// setting does not reach the deal record.
bool group_directed(cmop deal) {
  if (!deal->parent) return false;
  cmop top = deal->parent;
  while (top->parent) top = top->parent;
  return top->settings.group_directed_child_implied_writedown != 0;
}

// A support amount of the class's block taken to the block: divided by the class's pro-rata
// credit-support scale factor (when it is at least 0.0005) and, for a class of several blocks
// with a balance, by the block's part of the class balance.
double scale_to_block(const cmo_class *c, const block *b, double amount, double s) {
  if (s >= kBalance) amount /= s;
  if (c->class_nblocks > 1 && c->class_curbal >= kBalance) amount *= b->blk_curbal / c->class_curbal;
  return amount;
}

double prorata_scale(cmop deal, cmo_class *c, int32_t mode, int32_t group_flag) {
  double s = 1.0;
  cm_get_prorata_credsupp_scale_factor(deal, c, &s, nullptr, nullptr, 0.0, mode, group_flag, 0);
  return s;
}

// The group-directed amount g of a block in a class: nothing while the class's support-basis
// group still has subordinate block balance, else the class's share of it.
double group_directed_amount(cmop deal, cmo_class *c, const block *b, double g, int32_t mode) {
  if (get_group_block_bal_subord(deal, c->class_support_basis_group, mode) >= kBalance) return 0.0;
  return scale_to_block(c, b, g, prorata_scale(deal, c, mode, 1));
}

// The own amount x of a block in a class. A class under a PRORATA_BY_GROUP tree takes the
// class's extra loss of that tree unscaled.
double own_amount(cmop deal, cmo_class *c, const block *b, double x, int32_t mode) {
  double s = prorata_scale(deal, c, mode, 0);
  if (cm_class_belongs_prorata_by_group(deal, c)) {
    const cm_class_support &cs = cm_class_cs(deal, c);
    x = (mode & CMO_UWD_MODE_ORIGINAL) ? cs.class_prorata_extra_orig : cs.class_prorata_extra_cur;
    s = 1.0;
  }
  return scale_to_block(c, b, x, s);
}

double block_share(const cmo_class *c, int32_t i) {
  return c->class_vmember_pct ? c->class_vmember_pct[i] : 1.0;
}

// Spreads the amount over the class's blocks in the class writedown's measuring mode: their
// unrealized writedowns (`grp` 0), or with `grp` their implied ones; no balance changes.
void writedown_class(cmop deal, cmo_class *c, double amount, int32_t grp) {
  double measure = 0.0;
  cm_writedown_class(deal, c, &amount, grp, &measure);
}

// One exchange: its result tranches' blocks take the components' writedowns in
// proportion to their balances.
void carry_through_exchange(cmop deal, const cmo_exchange &x, int32_t mode) {
  double rep = 0.0, change = 0.0, cur = 0.0;
  for (size_t i = 0; i < x.xd_vright.size(); ++i) {
    const tranche *t = cmo_trancheno_p(deal, x.xd_vright[i]);
    if (!t) return;
    const double q = x.xd_vright_share[i];
    for (const trblk *n = t->t_blocks; n; n = n->next) {
      const block *b = cm_link_block(deal, n);
      if (!b) continue;
      if (mode == CMO_UWD_MODE_LATEST && insured(own_record(deal, b, CMO_CS_SLOT_LATEST))) continue;
      const cm_block_writedown &w = cm_block_wd(deal, b);
      rep += q * w.auw_change_rep;
      change += q * w.unreal_wd_change;
      cur += q * w.unreal_wd;
    }
  }
  for (size_t i = 0; i < x.xd_vleft.size(); ++i) {
    const tranche *t = cmo_trancheno_p(deal, x.xd_vleft[i]);
    if (!t) return;
    const double q = x.xd_vleft_share[i];
    const double f = t->t_bal >= kBalance ? q / t->t_bal : q;
    for (const trblk *n = t->t_blocks; n; n = n->next) {
      blkp b = cm_link_block(deal, n);
      if (!b) continue;
      cm_block_writedown &w = cm_block_wd(deal, b);
      const bool cleared = mode != CMO_UWD_MODE_ORIGINAL && mode != CMO_UWD_MODE_LATEST &&
                           insured(own_record(deal, b, CMO_CS_SLOT_CURRENT));
      const double scale = cleared ? 0.0 : f * b->blk_curbal;
      w.auw_change_rep = scale * rep;
      w.unreal_wd_change = scale * change;
      w.unreal_wd = scale * cur;
      if (mode == CMO_UWD_MODE_LATEST) b->blk_auw = w.unreal_wd;
    }
  }
}

} // namespace

void cm_update_blk_unrealized_writedown(cmop deal, blkp b, double amount, double pik) {
  cm_block_writedown &w = cm_block_wd(deal, b);
  if (deal->clock.run_per < 2) {
    if (insured(own_record(deal, b, CMO_CS_SLOT_LATEST))) w.unreal_wd_change = amount;
    else
      w.unreal_wd_change =
          amount - (group_directed(deal) ? b->blk_auw_grp_latest : b->blk_auw);
  } else {
    w.unreal_wd_change += amount - w.unreal_wd;
  }
  w.unreal_wd = amount;
  if (std::fabs(w.unreal_wd_change) < kChange) w.unreal_wd_change = 0.0;
  w.auw_change_rep = w.unreal_wd_change;
  if (b->blk_wd_period != 0.0) w.auw_change_rep += b->blk_wd_period - pik;
}

void calc_unrealized_writedown(cmop deal, blkp b, const cmo_credsupp *R, const cmo_credsupp *G,
                               int32_t mode, int32_t, double) {
  cm_block_writedown &w = cm_block_wd(deal, b);
  if (!w.uwd_on) return;
  const bool is_insured = insured(R);
  if (is_insured && w.unreal_wd < kBalance && mode != CMO_UWD_MODE_LATEST) {
    w.auw_change_rep = 0.0;
    return;
  }
  cmo_class *c = b->blk_classp;
  double cap = b->blk_curbal, pik = 0.0;
  if (!(mode & CMO_UWD_MODE_ORIGINAL) && cm_class_is_pik(c)) {
    pik = b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST];
    cap = std::max(0.0, cap - pik);
  }
  if (G) {
    double g = -G->cs_orig;
    if (g >= kBalance && c) g = group_directed_amount(deal, c, b, g, mode);
    w.auw_grp = g >= kBalance ? std::min(g, cap) : 0.0;
  }
  double x = R && -R->cs_orig >= kBalance ? -R->cs_orig : 0.0;
  if (x > 0.0 && c) x = own_amount(deal, c, b, x, mode);
  x = std::min(x, cap);
  cm_update_blk_unrealized_writedown(deal, b, x, pik);
  if (!G) w.auw_grp = w.unreal_wd;
  if (is_insured && mode == CMO_UWD_MODE_LATEST) w.unreal_wd_change = w.auw_change_rep = 0.0;
}

void cm_handoff_unrealized_writedown(cmop deal, blkp b, const cmo_credsupp *R,
                                     const cmo_credsupp *G, int32_t mode, int32_t ocy_applied,
                                     double ocy_amount, int32_t credsupp_per) {
  cm_block_writedown &w = cm_block_wd(deal, b);
  if (!w.uwd_on) return;
  if (credsupp_per < deal->curper || deal->clock.run_per < 2)
    w.unreal_wd_change = w.auw_change_rep = 0.0;
  const cmo_class *into = b->blk_classp ? b->blk_classp->class_combined_into : nullptr;
  if (into && into->class_ncombine > 0) {
    cm_update_blk_unrealized_writedown(deal, b, 0.0, 0.0);
    w.auw_grp = 0.0;
    return;
  }
  calc_unrealized_writedown(deal, b, R, G, mode, ocy_applied, ocy_amount);
}

double cm_get_class_auw(cmop deal, const cmo_class *c, int32_t which) {
  double sum = 0.0;
  if (c->class_nsub > 0) {
    for (int32_t i = 0; i < c->class_nsub; ++i)
      if (c->class_vsub[i]) sum += cm_get_class_auw(deal, c->class_vsub[i], which);
    return sum;
  }
  for (int32_t i = 0; i < c->class_nblocks; ++i) {
    const block *b = c->class_vblocks ? c->class_vblocks[i] : nullptr;
    if (!b) continue;
    const cm_block_writedown &w = cm_block_wd(deal, b);
    sum += (which ? w.auw_grp : w.unreal_wd) * block_share(c, i);
  }
  return sum;
}

void cm_calc_combine_class_unrealized_writedown(cmop deal, cmo_class *c) {
  if (c->class_ncombine <= 0 || !c->class_vcombine) return;
  double own = 0.0, grp = 0.0;
  for (int32_t k = 0; k < c->class_ncombine; ++k) {
    const double q = c->class_vcombine_pct ? c->class_vcombine_pct[k] : 1.0;
    own += cm_get_class_auw(deal, c->class_vcombine[k], 0) * q;
    grp += cm_get_class_auw(deal, c->class_vcombine[k], 1) * q;
  }
  if (c->class_balance_ratio > 0.0) {
    own *= c->class_balance_ratio;
    grp *= c->class_balance_ratio;
  }
  writedown_class(deal, c, own, 0);
  if (std::fabs(grp - own) > kCombineTolerance) return writedown_class(deal, c, grp, 1);
  for (int32_t i = 0; i < c->class_nblocks; ++i)
    if (const block *b = c->class_vblocks ? c->class_vblocks[i] : nullptr) {
      cm_block_writedown &w = cm_block_wd(deal, b);
      w.auw_grp = w.unreal_wd;
    }
}

void cm_finish_unrealized_writedowns(cmop deal, int32_t mode) {
  const cmo_items &it = deal->items;
  for (int32_t i = 1; i < it.cmo_ntop_classes; ++i)
    if (it.cmo_vtop_classes[i]) cm_calc_combine_class_unrealized_writedown(deal, it.cmo_vtop_classes[i]);
  if (mode == CMO_UWD_MODE_LATEST)
    for (blkp b = it.cmo_blkp_list; b; b = b->blk_next) {
      const cm_block_writedown &w = cm_block_wd(deal, b);
      b->blk_auw = w.unreal_wd;
      b->blk_auw_grp_latest = w.auw_grp;
    }
  for (const cmo_exchange *x = deal->pseudo.cmo_exchange_list; x; x = x->xd_next)
    if (x->xd_kind != CMO_EXCHANGE_REFI) carry_through_exchange(deal, *x, mode);
}
