// The groups a tranche is associated with (see parser/validation/tranche_assoc_groups.h).
#include "parser/validation/tranche_assoc_groups.h"

#include "deal/errors/entity_errors.h"
#include "deal/items/classes.h"
#include "deal/items/credit_support.h"
#include "deal/items/hedges.h"
#include "deal/items/lookups.h"
#include "util/lists.h"

namespace {

using groupnos = std::vector<int16_t>;

// The number is narrowed before the search, so the value compared is the very value that would be
// stored. This test is what keeps each group in the list once.
void add_groupno(groupnos &out, int32_t g) {
  const auto no = static_cast<int16_t>(g);
  if (!short_in_list(no, static_cast<int32_t>(out.size()), out.data())) out.push_back(no);
}

void add_tranche_blocks(cmop deal, const tranche *t, groupnos &out) {
  for (const trblk *link = t->t_blocks; link; link = link->next)
    if (const block *b = cm_trblk_block(deal, link)) add_groupno(out, b->blk_groupno);
}

void add_block(cmop deal, int32_t no, groupnos &out) {
  // The range is tested before the lookup; a bad number raises the block error and adds no group.
  if (no < 1 || no > deal->items.cmo_nblocks) {
    cm_block_errdieno(deal, no);
    return;
  }
  if (const block *b = cmo_blockno_p(deal, no)) add_groupno(out, b->blk_groupno);
}

void add_class(cmop deal, int32_t no, groupnos &out) {
  if (!deal->items.cmo_vclasses) return;
  const classp c = cm_resolve_classno(deal, no);
  // The test of c inside the loop condition covers a class number that resolves to nothing: the
  // loop then does not run.
  for (int32_t i = 0; c && i < c->class_nblocks; ++i)
    if (const block *b = c->class_vblocks[i]) add_groupno(out, b->blk_groupno);
}

void add_tranche(cmop deal, int32_t no, groupnos &out) {
  const cmo_items &it = deal->items;
  if (!it.cmo_vtranches) return;
  // Unlike block numbers, 0 is let through here. An empty slot in the tranche table simply adds
  // nothing.
  if (no < 0 || no > it.cmo_ntranches) {
    cm_tranche_errdieno(deal, no);
    return;
  }
  if (const tranche *t = it.cmo_vtranches[no]) add_tranche_blocks(deal, t, out);
}

// The coverage list: kinds and values side by side.
int16_t add_coverage(cmop deal, int32_t n, const uint8_t *kinds, const int32_t *values,
                     groupnos &out) {
  // The kind at an index says how to read the value at the same index. A group entry of 2 adds
  // group 2 directly, and a block entry for a block in group 2 then adds nothing more. If either
  // array is null, the loop does not run.
  for (int32_t i = 0; kinds && values && i < n; ++i) {
    switch (kinds[i]) {
    case CMO_ON_COLLAT: add_groupno(out, values[i]); break;
    case CMO_ON_BLOCK: add_block(deal, values[i], out); break;
    case CMO_ON_CLASS: add_class(deal, values[i], out); break;
    case CMO_ON_TRANCHE: add_tranche(deal, values[i], out); break;
    default: break;
    }
  }
  // This is the size of the whole list, including groups that were there before the call, not the
  // number just added.
  return static_cast<int16_t>(out.size());
}

// Legs are matched by address, not by content, so the very same leg record must be in the hedge's
// list.
bool lists_leg(const hedge *h, const hleg *leg) {
  for (const hleg *l = h ? h->hg_legs : nullptr; l; l = l->hl_next)
    if (l == leg) return true;
  return false;
}

// The tranche's hedge, or for a leg's tranche the hedge that lists the leg.
const hedge *hedge_of(cmop deal, const tranche *t) {
  if (t->t_hedgep) return t->t_hedgep;
  if (!t->t_hedge_legp) return nullptr;
  // A leg does not lead back to its hedge here, so the deal's tranches are searched in list order
  // and the first hedge that lists the leg is taken.
  for (const tranche *u = deal->items.cmo_trp_list; u; u = u->t_next)
    if (lists_leg(u->t_hedgep, t->t_hedge_legp)) return u->t_hedgep;
  return nullptr;
}

} // namespace

// The list is not cleared here, unlike in the credit version, so a caller wanting only this
// hedge's groups must pass an empty one.
int16_t cm_get_v_hedge_on_groupnos(cmop deal, const tranche *t, std::vector<int16_t> &out) {
  const hedge *h = hedge_of(deal, t);
  if (!h) return static_cast<int16_t>(out.size());
  return add_coverage(deal, h->hg_n_on, h->hg_on_types, h->hg_on_numbers, out);
}

int16_t cm_get_v_cred_on_groupnos(cmop deal, const cmo_credit *cr, std::vector<int16_t> &out) {
  out.clear();
  return add_coverage(deal, cr->cr_n_on, cr->cr_on_types, cr->cr_on_numbers, out);
}

void cm_set_v_tr_assoc_groupnos(cmop deal, tranche *t) {
  groupnos &out = t->t_assoc_groupnos;
  // Clearing comes first because the block and hedge paths only append; without it, groups from an
  // earlier call would remain.
  out.clear();
  // Leaves room for groups 0 to top_groupno, so a top group of 4 reserves 5 entries. A negative
  // top counts as 0, which keeps the cast to an unsigned size from giving a huge value.
  out.reserve(static_cast<size_t>(deal->top_groupno < 0 ? 0 : deal->top_groupno) + 1);
  if (t->t_blocks) add_tranche_blocks(deal, t, out);
  else if (t->t_credp) cm_get_v_cred_on_groupnos(deal, t->t_credp, out);
  else cm_get_v_hedge_on_groupnos(deal, t, out);
}
