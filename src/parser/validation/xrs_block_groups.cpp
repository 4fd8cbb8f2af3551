// The XRS group of every XRS block (see parser/validation/xrs_block_groups.h).
#include "parser/validation/xrs_block_groups.h"

#include <cstring>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/exchanges.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"

namespace {

constexpr int16_t kPending = -999;
constexpr int8_t kPoStrip = -1;
constexpr int8_t kIoStrip = -2;

// The smallest group over the blocks' XRS groups met so far: -1 before the first, 0 once a
// block without an XRS group is met (and for good).
struct xrs_union {
  cmop deal;
  int32_t result = -1;
  bool ended = false;
  void add(const block *b) {
    if (ended) return;
    if (!b || b->blk_xrs_groupno < 1) {
      result = 0;
      ended = true;
      return;
    }
    if (result < 0) {
      result = b->blk_xrs_groupno;
      return;
    }
    const int32_t pair[2] = {result, b->blk_xrs_groupno};
    result = cm_find_smallest_supergroup(deal, pair, 2, 0);
  }
};

bool is_xrs_pseudo(const group *g) {
  return g && (g->gp_kind == CMO_GROUP_XRS || g->gp_kind == CMO_GROUP_XRS_WACIO);
}

trp tranche_of(cmop deal, int32_t trno) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == trno) return t;
  return nullptr;
}

bool lists(const std::vector<int32_t> &v, int32_t trno) {
  for (int32_t n : v)
    if (n == trno) return true;
  return false;
}

// An exchange block outside the pay classes: the union over the blocks of the underlying
// tranches of every exchange (not REFI) that makes its tranche.
int32_t exchange_result(cmop deal, const block *b) {
  xrs_union u{deal};
  for (const cmo_exchange *x = deal->pseudo.cmo_exchange_list; x && !u.ended; x = x->xd_next) {
    if (x->xd_kind == CMO_EXCHANGE_REFI || !lists(x->xd_vleft, b->blk_trp->t_trno)) continue;
    for (int32_t under : x->xd_vright) {
      const trp t = tranche_of(deal, under);
      if (!t || !t->t_blocks) u.add(nullptr);
      for (const trblk *l = t ? t->t_blocks : nullptr; l && !u.ended; l = l->next) u.add(l->blk);
      if (u.ended) break;
    }
  }
  return u.result;
}

// A block without a band list of its own: its group's band by its selector.
int32_t selector_result(cmop deal, const block *b) {
  const group *g = cm_group_at(deal, b->blk_groupno);
  if (!g) return -1;
  const int32_t n = g->gp_nxrs;
  if (b->blk_xrs_strip == kPoStrip && n > 0) return g->gp_vxrs[0]->xrs_subgroupno;
  if (!b->blk_wac_io) {
    const bool two_band_strip = (b->blk_is_xrs || b->blk_tr_kind == CMO_TK_EXCHANGE) && n == 2;
    if ((b->blk_xrs_strip == kIoStrip && n > 0) || two_band_strip)
      return g->gp_vxrs[n - 1]->xrs_subgroupno;
    return -1;
  }
  return g->grp_xrs_io_group ? g->grp_xrs_io_group->gp_no : -1;
}

// A block with its own bands: their pseudo groups combined until the block's own group is
// reached; only an XRS pseudo group counts.
int32_t band_list_result(cmop deal, const block *b) {
  int32_t r = b->blk_xrs_bands[0]->xrs_subgroupno;
  for (int32_t i = 1; i < b->blk_nxrs_bands && r != b->blk_groupno; ++i) {
    const int32_t pair[2] = {r, b->blk_xrs_bands[i]->xrs_subgroupno};
    r = cm_find_smallest_supergroup(deal, pair, 2, 0);
  }
  return is_xrs_pseudo(cm_group_at(deal, r)) ? r : 0;
}

int32_t block_result(cmop deal, const block *b, int pass) {
  if (b->blk_nxrs_bands > 0) return band_list_result(deal, b);
  const bool pay_class = b->blk_classp && b->blk_classp->class_in_root_tree;
  if (b->blk_tr_kind == CMO_TK_EXCHANGE && !pay_class)
    return pass == 1 && b->blk_trp ? exchange_result(deal, b) : -1;
  return selector_result(deal, b);
}

// The blocks of a class take what the blocks of the classes it combines share.
void class_results(cmop deal) {
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next)
    for (int16_t i = 0; i < c->class_ncombine; ++i) {
      const classp cc = c->class_vcombine[i];
      if (!cc) continue;
      xrs_union u{deal};
      for (int16_t j = 0; j < cc->class_nblocks; ++j) u.add(cc->class_vblocks[j]);
      if (u.result < 0) continue;
      for (int16_t j = 0; j < c->class_nblocks; ++j)
        if (blkp b = c->class_vblocks[j]; b && b->blk_xrs_groupno == kPending)
          b->blk_xrs_groupno = static_cast<int16_t>(u.result);
    }
}

} // namespace

void cm_setup_block_xrs_groupno(cmop deal) {
  for (int pass = 0; pass < 2; ++pass)
    for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
      if (b->blk_xrs_groupno != kPending) continue;
      const int32_t r = block_result(deal, b, pass);
      if (r >= 0) b->blk_xrs_groupno = static_cast<int16_t>(r);
    }
  class_results(deal);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_xrs_groupno < 1 || !is_xrs_pseudo(cm_group_at(deal, b->blk_xrs_groupno)))
      b->blk_xrs_groupno = 0;
}

int xrs_group_backed_by_group(cmop deal, int32_t x, int32_t g, int32_t k) {
  // A walk deeper than the deal has groups has met a group made of itself.
  struct walk {
    cmop deal;
    int32_t g, k;
    int at(int32_t x, int32_t depth) const {
      const group *gx = cm_group_at(deal, x);
      if (!gx || gx->gp_kind != CMO_GROUP_XRS || depth > deal->top_groupno) return 0;
      if (gx->gp_formula) {
        const xrs_band *own = gx->gp_nxrs > 0 ? gx->gp_vxrs[0] : nullptr;
        return own && own->xrs_groupno == g && own->xrs_bandno == k + 1;
      }
      for (int16_t i = 0; i < gx->gp_nsubgroups; ++i)
        if (at(gx->gp_vsubgroups[i], depth + 1)) return 1;
      return 0;
    }
  };
  return walk{deal, g, k}.at(x, 0);
}
