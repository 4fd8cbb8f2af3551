// The add-on fee of a loan (see parser/features/addon_fee.h).
#include "parser/features/addon_fee.h"

#include "deal/runstate/loan_work.h"
#include "parser/collateral/pool_completion.h"

// Makes both rates concrete first, because adding to an unset marker would give a meaningless
// number, then moves the signed fee: applying 0.25 to coupon 6.5 leaves 6.25.
void cm_pars_adjust_pi_addonfee(cmop deal, pool *pip, double fee, int undo) {
  cm_rate_or_formula(deal, pip, &pool::pi_servfee, &cmpiserv::cmpiserv_expr_servfee);
  cm_rate_or_formula(deal, pip, &pool::pi_wac, &cmpiserv::cmpiserv_expr_grossrate);
  const double f = undo == CMO_ADDONFEE_UNDO ? -fee : fee;
  pip->pi_servfee += f;
  pip->pi_gdi_servfee += f;
  pip->pi_wac -= f;
  if (mb_work *w = pip->run.pi_workp) w->fx.w_serv_rate += f;
}
