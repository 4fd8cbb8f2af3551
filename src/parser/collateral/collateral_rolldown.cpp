// The roll-down of update collateral.
#include "parser/collateral/collateral_rolldown.h"

#include "util/calendar.h"

int32_t roll_down_ntill(const cmo *deal, int32_t counter, int32_t period) {
  const int32_t issue = deal->hdr.deal_file_settle_date;
  const int32_t latest = deal->clock.latest_cdu_date;
  if (issue > 0 && latest > 0) counter -= modiff_yyyymmdd(latest, issue);
  if (period > 0)
    while (counter < 1) counter += period;
  return counter;
}

void cm_roll_down_real_collat_info(cmop deal, pool *pip) {
  pi_arm *arm = pip->pi_armp;
  if (!arm) return;
  arm->piarm_ntill_intreset = roll_down_ntill(deal, arm->piarm_ntill_intreset, arm->piarm_intreset_freq);
  arm->piarm_ntill_pmtreset = roll_down_ntill(deal, arm->piarm_ntill_pmtreset, arm->piarm_pmtreset_freq);
}
