// Tolerance values.
#include "parser/front/tolerance_values.h"

#include "parser/front/expr_eval.h"
#include "util/restore_on_exit.h"

double cm_tolerance_val(cmop deal, const cmo_tolerance *tol) {
  if (!tol->tol_expr) return tol->tol_value;
  // The mark is on only while the formula runs; a record with no formula returns above and never
  // touches it.
  const cm_restore_on_exit<uint8_t> in_eval(deal->tol.cmo_in_tolerance_eval, 1);
  const double value = cm_eval_expr(deal, tol->tol_expr);
  // The number is a floor: with 0.01, a formula giving 0.005 yields 0.01 and one giving 0.5 yields
  // 0.5.
  return value < tol->tol_value ? tol->tol_value : value;
}

double cm_deal_tolerance(cmop deal, int32_t kind) {
  const cmo_tolerance *tol = deal->tol.cmo_tolerances[kind];
  return tol ? cm_tolerance_val(deal, tol) : deal->tol.cmo_tolerance_defaults[kind];
}

double cm_tranche_writedown_0loss_tol(cmop deal, const tranche *t) {
  if (t->t_writedown_0loss_tol) return cm_tolerance_val(deal, t->t_writedown_0loss_tol);
  return cm_deal_tolerance(deal, CMO_TOL_WRITEDOWN_0LOSS);
}
