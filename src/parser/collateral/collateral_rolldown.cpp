// The roll-down of update collateral.
#include "parser/collateral/collateral_rolldown.h"

#include <algorithm>

#include "parser/features/loan_dates.h"

namespace {

// A months-till counter without a period of its own: a date already passed counts as due now.
void roll_down_to_due(cmop deal, int32_t &months) {
  if (months > 0) months = std::max(roll_down_ntill(deal, months, 0), 0);
}

} // namespace

void cm_roll_down_real_collat_info(cmop deal, pool *pip) {
  if (pi_arm *arm = pip->pi_armp) {
    arm->piarm_ntill_intreset =
        roll_down_ntill(deal, arm->piarm_ntill_intreset, arm->piarm_intreset_freq);
    arm->piarm_ntill_pmtreset =
        roll_down_ntill(deal, arm->piarm_ntill_pmtreset, arm->piarm_pmtreset_freq);
  }
  cmpiserv *serv = pip->pi_cmpiservp;
  if (!serv) return;
  roll_down_to_due(deal, serv->cmpiserv_nextpay_mos);
  if (cmpiserv_deferint *di = serv->cmpiserv_deferintp) roll_down_to_due(deal, di->di_next_repay);
}
