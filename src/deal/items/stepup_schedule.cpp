// Step-up schedules (see deal/items/stepup_schedule.h).
#include "deal/items/stepup_schedule.h"

#include "deal/record/deal_alloc.h"

// Gives back the three step vectors and zeroes the count; the record itself stays with its owner.
void cm_free_stepup_info(cmop deal, pi_stepup_info *info) {
  cmo_release(deal, info->su_months);
  cmo_release(deal, info->su_rates);
  cmo_release(deal, info->su_servs);
  info->su_nsteps = 0;
}
