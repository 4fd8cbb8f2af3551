// Whether a block counts toward the deal balance (see collateral/conversion/deal_balance_blocks.h).
#include "collateral/conversion/deal_balance_blocks.h"

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/group_record.h"

namespace {

bool holds(const cmo_class *c, const block *b) {
  // The array is tested in the loop condition, so a class with a count but no array holds nothing.
  for (int32_t k = 0; k < c->class_nblocks && c->class_vblocks; ++k)
    if (c->class_vblocks[k] == b) return true;
  return false;
}

bool subclass_holds(const cmo_class *c, const block *b) {
  // Looks one level down only: blocks held by a subclass of a subclass are not found.
  for (int32_t k = 0; k < c->class_nsub && c->class_vsub; ++k)
    if (c->class_vsub[k] && holds(c->class_vsub[k], b)) return true;
  return false;
}

// A block of the deal, or one of an EXCHANGE tranche, which counts though outside the deal.
bool counted_block(const block *b) {
  return b->blk_outside_of_deal == 0 || b->blk_tr_kind == CMO_TK_EXCHANGE;
}

} // namespace

int cm_blk_contribute_to_dealbal(cmop deal, const block *b, int32_t pnote) {
  const int32_t ntop = deal->items.cmo_ntop_classes;
  const classp *top = deal->items.cmo_vtop_classes;
  const bool member = b->blk_outside_of_deal == 0;
  // In this case neither `pnote` nor the tranche kind matters: an EXCHANGE block outside the deal
  // gives 0 here, though it would pass counted_block below.
  if (ntop < 2 || !top) return member ? 1 : 0;
  if (!counted_block(b)) return 0;
  if (pnote)
    for (int32_t k = 0; k < ntop && top[k]; ++k) {
      if (top[k]->class_combine_type != CMO_COMBINE_PNOTE) continue;
      // The class itself is asked before its subclasses, so a block held by both gives 1. Either
      // hit ends the search, and the first top class is then not consulted.
      if (holds(top[k], b)) return 1;
      if (subclass_holds(top[k], b)) return 0;
    }
  return top[0] && holds(top[0], b) ? 1 : 0;
}

int cm_blk_contribute_to_pnote_bal(cmop deal, const group *g, const block *b) {
  const int32_t ntop = deal->items.cmo_ntop_classes;
  const classp *top = deal->items.cmo_vtop_classes;
  if (!deal->grp.cmo_has_fully_associated || ntop < 2 || !top) return 0;
  for (int32_t k = 0; k < ntop && top[k]; ++k) {
    const cmo_class *c = top[k];
    if (c->class_combine_type != CMO_COMBINE_PNOTE || c->class_support_basis_group != g->gp_no)
      continue;
    // The first PNOTE class tied to the group decides alone; when it does not hold the block,
    // later classes are not tried.
    return c->class_vblocks && counted_block(b) && holds(c, b) ? 1 : 0;
  }
  return 0;
}
