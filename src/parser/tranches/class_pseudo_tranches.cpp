// The class pseudo tranches (see parser/tranches/class_pseudo_tranches.h).
#include "parser/tranches/class_pseudo_tranches.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "parser/tranches/pseudo_tranches.h"
#include "parser/tranches/tranche_links.h"

const char CMO_MSG_CROSSOVER_BEFORE_CUSIP[] =
    "CROSSOVER statement is required before TRANCHE CUSIP Section";

namespace {

bool class_gets_tranche(const cmo_class *c) {
  if (c->class_no_build_tranche) return false;
  return c->class_parent || (c->class_role_bits & CMO_CLASS_PSEUDO) || c->class_ncombine > 0;
}

// One link per block under the class, negated where the class counts the block negated; each
// folded into the tranche's notional type. The blocks stay their own tranches'.
void link_class_blocks(cmop deal, trp t, const cmo_class *c) {
  t->t_notional_type = 99;
  t->t_no_principal = 1;
  t->t_cs_flags |= c->class_flags;
  for (int32_t i = 0; i < c->class_nblocks; ++i) {
    blkp b = c->class_vblocks[i];
    trblk *link = cm_link_pseudo_block(deal, t, b, 0);
    if (!link) return;
    link->negated = c->class_vblk_negated ? c->class_vblk_negated[i] : 0;
    update_tranche_notional_type_from_block(t, b, link);
  }
}

} // namespace

trp make_one_class_pseudo_tranche(cmop deal, classp c) {
  if (!class_gets_tranche(c)) return nullptr;
  if (deal->items.cmo_vtranches) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_CROSSOVER_BEFORE_CUSIP);
    return nullptr;
  }
  // A class record has no block of its own, so a tranche of the class's name leaves the class
  // without a pseudo tranche.
  const char *name = cm_longname(&c->class_name);
  if (cm_find_tranche_named(deal, name)) return nullptr;
  trp t = cm_make_named_pseudo_tranche(deal, name, nullptr, CMO_TK_CLASS);
  if (!t) return nullptr;
  t->t_class_no = c->class_no;
  link_class_blocks(deal, t, c);
  return t;
}

void make_class_pseudo_tranches(cmop deal) {
  if (deal->pseudo.cmo_class_pseudo_made) return;
  deal->pseudo.cmo_class_pseudo_made = 1;
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next)
    make_one_class_pseudo_tranche(deal, c);
}

bool cm_class_pseudo_own_block(cmop deal, const tranche *t, blkp *own) {
  const classp c = cm_resolve_classno(deal, t->t_class_no);
  *own = c ? c->class_pseudo_blkp : nullptr;
  return c != nullptr;
}
