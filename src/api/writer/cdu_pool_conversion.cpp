// The conversion of a parsed pool for writing (see api/writer/cdu_pool_conversion.h).
#include "api/writer/cdu_pool_conversion.h"

#include "parser/collateral/pool_cash_services.h"
#include "parser/features/addon_fee.h"
#include "parser/features/prefunding.h"

namespace {

// The ARM terms stated on the line are the parsed ones plus the add-on fee: the margin and the
// life limits move with the coupon, and a next rate when one was given. Every record of the
// chain moves, as the line's completion took the fee off every one: a later record left as
// parsed would lose the fee again on each write and read.
void shift_arm(pi_arm *arm, double by) {
  arm->piarm_margin += by;
  arm->piarm_life_cap += by;
  arm->piarm_life_floor += by;
  if (arm->piarm_next_rate > 0.0) arm->piarm_next_rate += by;
}

} // namespace

void cm_conv_pip_for_write_cdu(cmop deal, pool *pip, int direction) {
  const double fee = cm_addl_serv_fee(deal, pip);
  const bool for_write = direction == CMO_CONV_FOR_WRITE;
  cm_pars_adjust_pi_addonfee(deal, pip, fee, for_write ? CMO_ADDONFEE_UNDO : CMO_ADDONFEE_APPLY);
  for (pi_arm *arm = pip->pi_armp; arm; arm = arm->piarm_next)
    shift_arm(arm, for_write ? fee : -fee);
  if (pip->pi_gtpm_kind == CMO_LOAN_KIND_PREFUND) cm_adjust_pi_for_prefund(deal, pip, direction);
}
