// TOLERANCE records. A kind given again reuses its record (after the EXTENDED report of the
// duplicate), so the later value applies; a CLEANUP value above 0.001 is reported at EXTENDED.
#include "parser/tranches/tolerance_records.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/tolerances.h"
#include "deal/record/deal_alloc.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "deal/items/lookups.h"

const char CMO_MSG_TOL_NO_TRANCHE[] =
    "Tranche %s not declared yet.  Either do a DEFINE TRANCHE \"%s\" or put tranche based "
    "tolerance after the tranche declaration section.";
const char CMO_MSG_TOL_DUPLICATED[] = "For deal %.200s duplicated TOLERANCE %s";
const char CMO_MSG_TOL_DUPLICATED_TR[] = "For deal %.200s duplicated TOLERANCE %s %s";
const char CMO_MSG_TOL_CLEANUP_SUSPECT[] = "CLEANUP tolerance %f looks suspicious";

namespace {

constexpr int32_t kPrefix = 0;
constexpr double kSuspectCleanup = 0.001;

// The slot the kind at the cursor names: the tranche's for TRANCHE_WRITEDOWN_0LOSS (its name
// follows), else the deal's. NULL when an error trap took the unknown-tranche error. *t is the
// tranche, or NULL.
tolerancep *slot_of(cmop deal, int32_t kind, trp *t) {
  *t = nullptr;
  if (kind != CMO_TOL_TRANCHE_WRITEDOWN_0LOSS) return &deal->tol.cmo_tolerances[kind];
  cm_pars_tmp_trname(deal);
  const char *name = cm_longname(&deal->items.tmp_trname);
  *t = get_tranche_trp_choice(deal, name);
  if (!*t) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TOL_NO_TRANCHE, name, name);
    return nullptr;
  }
  return &(*t)->t_writedown_0loss_tol;
}

// The slot's record: a new one, or the existing one cleared after the duplicate's report.
tolerancep record_of(cmop deal, tolerancep *slot, int32_t kind, trp t) {
  if (!*slot) {
    *slot = cmo_alloc_record<cmo_tolerance>(deal);
    return *slot;
  }
  if (t)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_TOL_DUPLICATED_TR,
                      deal->deal_name.c_str(), cmo_tolerance_kinds[kind], cm_longname(&t->t_name));
  else
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_TOL_DUPLICATED, deal->deal_name.c_str(),
                      cmo_tolerance_kinds[kind]);
  free_expr_unlink((*slot)->tol_expr);
  (*slot)->tol_expr = nullptr;
  (*slot)->tol_value = 0.0;
  return *slot;
}

// A formula in brackets or a number into the record.
void read_value(cmop deal, tolerancep tol) {
  pars_skip_blanks(deal);
  if (*deal->rec_cursor == '(') {
    tol->tol_expr = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
    cm_pars_end_expr(deal);
    return;
  }
  tol->tol_value = pars_dbl(deal);
}

// One kind and its value; false when an error trap took an error and the record is left.
bool read_one(cmop deal) {
  int32_t kind = pars_ith_name_from_list2(deal, cmo_tolerance_kinds, 0, 0, kPrefix, -1);
  if (kind < 0) kind = CMO_TOL_CLEANUP;
  trp t = nullptr;
  tolerancep *slot = slot_of(deal, kind, &t);
  if (!slot) return false;
  tolerancep tol = record_of(deal, slot, kind, t);
  if (!tol) return false;
  read_value(deal, tol);
  if (kind == CMO_TOL_CLEANUP && tol->tol_value > kSuspectCleanup)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_TOL_CLEANUP_SUSPECT, tol->tol_value);
  return true;
}

} // namespace

void cm_pars_tolerance(cmop deal) {
  while (pars_data_remains(deal)) {
    char *before = deal->rec_cursor;
    // An error trap that took an error may leave the cursor where it was: stop there rather
    // than read the same text again.
    if (!read_one(deal) || deal->rec_cursor == before) return;
  }
}

int cm_pars_tolerance_record(cmop deal, int32_t) {
  cm_pars_tolerance(deal);
  return 0;
}
