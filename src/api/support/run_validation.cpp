// The run check of a tranche.
#include "api/support/run_validation.h"

#include "deal/errors/graded_errors.h"

namespace {

const char kNoResidual[] = "%.500s can't get tranche number 0; deal has no residual";
const char kAboveLast[] = "%.500s tranche number(%d) > ntranches(%d) ";
const char kInfoOnly[] =
    "%.500s is not allowed for INFO-ONLY deals (ocmo_no_payrules_modeled=TRUE)";

// The residual is tranche 0 with blocks of its own, as the handle shows it.
bool has_residual(const cmo *deal) {
  const tranche *r = deal->items.cmo_trp_list;
  return r && r->t_trno == 0 && r->t_nblocks > 0;
}

} // namespace

int cmoi_validate_cashflows_parameters(cmop deal, int32_t trno, const char *caller) {
  if (trno == 0 && !has_residual(deal)) {
    cm_errdief(deal, 0, kNoResidual, caller);
    return 0;
  }
  if (trno > deal->items.cmo_ntranches) {
    cm_errdief(deal, 0, kAboveLast, caller, trno, deal->items.cmo_ntranches);
    return 0;
  }
  if (deal->info_only == CMO_INFO_ONLY_YES) {
    cm_errdief(deal, 0, kInfoOnly, caller);
    return 0;
  }
  if (deal->parent) return 1;
  for (cmop d = deal; d; d = d->next_in_tree)
    d->balloonext_refs[0] = d->balloonext_refs[1] = &global_dummy_balloon_extension;
  return 1;
}
