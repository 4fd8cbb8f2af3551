// Valueless ABS summary records (see deal/items/abssum_valueless.h).
#include "deal/items/abssum_valueless.h"

#include "deal/items/abssum_ids.h"
#include "deal/items/abssum_records.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/deal_items.h"
#include "deal/items/lookups.h"

namespace {

// The lookup passes 0 for `valued_only`, so a record without a value also counts as present. With
// 1, such a match would come back as NULL and each further call would add a duplicate.
void ensure_record(cmop deal, int32_t type, int32_t itemno) {
  if (cm_find_abs_summary_info(deal, nullptr, type, itemno, 0)) return;
  cmo_add_absi_link(deal, type, itemno, CMO_ABSI_VALUELESS_FOOTNOTE, nullptr, nullptr);
}

// A tranche of the deal's own structure: no pseudo, component or symbol-variable tranche.
bool real_tranche(const tranche *t) { return t->t_kind == CMO_TK_ORDINARY && !t->t_component; }

// A class with member classes is left out; its members get records of their own if they pass this
// same test.
bool ground_class(const cmo_class *c) {
  return !(c->class_role_bits & CMO_CLASS_PSEUDO) && c->class_nsub == 0;
}

// Credit, class and trigger records exist per item only. Index and expense types also fail here
// and have no case in the switch below, so they end up with no record at all.
bool has_deal_level(int32_t kind) {
  return kind != OCMOABSITRTYP_CREDIT && kind != OCMOABSITRTYP_CLASS &&
         kind != OCMOABSITRTYP_TRIGGER && kind != OCMOABSITRTYP_INDEX &&
         kind != OCMOABSITRTYP_EXPENSE;
}

} // namespace

// Can be repeated for the same type, because ensure_record adds only what is missing. A missing
// identifier table or a type number outside it leaves the deal unchanged.
void cm_add_all_valueless_absi_for_abstype(cmoenv *env, cmop deal, int32_t type) {
  const cmo_abssumid_table *ids = env ? env->abssumid : nullptr;
  if (!ids || type < 0 || type >= ids->n_abssumid_idl) return;
  const int32_t kind = ids->v_abssumid_idl[type].abssumid_applicable_to;
  if (has_deal_level(kind)) ensure_record(deal, type, CMO_ABSI_DEAL);
  const cmo_items &it = deal->items;
  switch (kind) {
  case OCMOABSITRTYP_TRANCHE:
    for (const tranche *t = it.cmo_trp_list; t; t = t->t_next)
      if (real_tranche(t)) ensure_record(deal, type, t->t_trno);
    return;
  case OCMOABSITRTYP_GROUP:
    // Group numbers may have gaps: with groups 1 and 3 and `top_groupno` 3, records are ensured
    // for -1, 1 and 3, not for 2.
    for (int32_t g = 1; g <= deal->top_groupno; ++g)
      if (cm_group_at(deal, g)) ensure_record(deal, type, g);
    return;
  case OCMOABSITRTYP_CREDIT:
    // The first empty slot ends the walk, even below `n_credits`.
    for (int32_t i = 0; i < it.n_credits && it.credits[i]; ++i)
      ensure_record(deal, type, it.credits[i]->cr_number);
    return;
  case OCMOABSITRTYP_CLASS:
    for (const cmo_class *c = it.cmo_classp_list; c; c = c->class_next)
      if (ground_class(c)) ensure_record(deal, type, c->class_no);
    return;
  case OCMOABSITRTYP_TRIGGER:
    for (const cmo_trigger *t = it.triggers; t; t = t->trig_next)
      ensure_record(deal, type, t->trig_no);
    return;
  default: return;
  }
}
