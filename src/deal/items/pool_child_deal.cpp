// The child-deal link of a pool record (see deal/items/pool_child_deal.h).
#include "deal/items/pool_child_deal.h"

#include "api/ocmo_cfassum.h"
#include "deal/record/deal.h"
#include "deal/runstate/prepay_curves.h"

// Joins the option bits of the assumptions in force with the deal's level and the pool's servicing
// record to decide whether saved schedules drive the run.
int32_t cm_reremic_cfs_special(cmo *deal) {
  const cfassum *cfa = cm_active_cfassump(deal);
  return cfa ? cfa->cfa_reremic_cfs_special : 0;
}

// Bits 3 pass the mask, bits 1 do not.
bool cm_runs_saved_child_sched(cmo *deal, const pool *pip) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  return (cm_reremic_cfs_special(deal) & OCMORCFS_USE_SAVED_SCHEDULED) && !deal->parent && serv &&
         serv->serv_saved_sched.count >= 1;
}
