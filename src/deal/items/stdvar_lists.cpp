// Expected values, ranges and the DEFINE parts of define-variable records (see
// deal/items/stdvar_lists.h).
#include "deal/items/stdvar_lists.h"

#include "deal/items/definevar.h"
#include "deal/items/zone_indrefs.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"

const char *const cmo_stdvar_range_kind_names[] = {"HARD MIN", "SOFT MIN", "SOFT MAX",
                                                   "HARD MAX", nullptr};

void cm_free_stdvar_expval_list(cmop deal, cmo_stdvar_expval **list) {
  if (!list) return;
  while (cmo_stdvar_expval *e = *list) {
    *list = e->next;
    // The label hangs on the entry, so it must go first; the list head has already moved past the
    // entry.
    cmo_release(deal, e->label);
    cmo_release(deal, e);
  }
}

void cm_free_stdvar_range(cmop deal, cmo_stdvar_range **range) {
  if (!range || !*range) return;
  cmo_release(deal, (*range)->description);
  cmo_release(deal, *range);
}

void cm_free_stdvar_range_list(cmop deal, cmo_stdvar_range **list) {
  if (!list) return;
  while (cmo_stdvar_range *r = *list) {
    *list = r->next;
    // `r` is a local copy, and the head was advanced before its `next` is lost with the record.
    cm_free_stdvar_range(deal, &r);
  }
}

// Each hard limit acts on the value left by the one before, so order matters if limits cross: 1
// with HARD MIN 3 then HARD MAX 2 becomes 3, then 2, but the reverse order gives 3. Soft limits
// change nothing.
double cm_apply_stdvar_range_list(const cmo_stdvar_range *list, double value) {
  for (const cmo_stdvar_range *r = list; r; r = r->next) {
    if (r->kind == CMO_RANGE_HARD_MIN && value < r->value) value = r->value;
    if (r->kind == CMO_RANGE_HARD_MAX && value > r->value) value = r->value;
  }
  return value;
}

void cm_free_definevar_define_parts(cmop deal, definevar *dv) {
  if (!dv) return;
  cmo_release(deal, dv->dv_short_name);
  cmo_release(deal, dv->dv_import_var);
  cmo_release(deal, dv->dv_import_deal);
  cmo_release(deal, dv->dv_minmax_vals);
  cmo_release(deal, dv->dv_minmax_of_vals);
  cmo_release(deal, dv->dv_indrefs);
  // The count is cleared with its array, so no later loop runs over released entries.
  dv->dv_n_indrefs = 0;
  free_expr_unlink(dv->dv_active_when);
  dv->dv_active_when = nullptr;
  free_expr_unlink(dv->dv_weight_expr);
  dv->dv_weight_expr = nullptr;
  if (dv->dv_expr_vector) {
    // n_stsum_keys must still be the vector's length here; the expressions go before the vector
    // that holds them.
    for (int32_t i = 0; i < dv->n_stsum_keys; ++i) free_expr_unlink(dv->dv_expr_vector[i]);
    cmo_release(deal, dv->dv_expr_vector);
  }
  cm_free_stdvar_expval_list(deal, &dv->dv_expvals);
  cm_free_stdvar_range_list(deal, &dv->dv_ranges);
}
