// The roll-down of update collateral.
#include "parser/collateral/collateral_rolldown.h"

#include "parser/features/loan_dates.h"

void cm_roll_down_real_collat_info(cmop deal, pool *pip) {
  pi_arm *arm = pip->pi_armp;
  if (!arm) return;
  arm->arm_tillreset = roll_down_ntill(deal, arm->arm_tillreset, arm->arm_reset_per);
  arm->arm_pay_tillreset = roll_down_ntill(deal, arm->arm_pay_tillreset, arm->arm_pay_reset_per);
}
