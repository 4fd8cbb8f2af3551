// The roll-down of update collateral.
#include "parser/collateral/collateral_rolldown.h"

#include "parser/features/loan_dates.h"

void cm_roll_down_real_collat_info(cmop deal, pool *pip) {
  pi_arm *arm = pip->pi_armp;
  if (!arm) return;
  arm->piarm_ntill_intreset = roll_down_ntill(deal, arm->piarm_ntill_intreset, arm->piarm_intreset_freq);
  arm->piarm_ntill_pmtreset = roll_down_ntill(deal, arm->piarm_ntill_pmtreset, arm->piarm_pmtreset_freq);
}
