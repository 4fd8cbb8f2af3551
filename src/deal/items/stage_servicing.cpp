// The servicing record of a loan stage (see deal/items/stage_servicing.h).
#include "deal/items/stage_servicing.h"

#include "deal/record/deal_alloc.h"

namespace {
constexpr int32_t kMonthly = 12;
}

void cm_malloc_arm_piservp(cmop deal, pi_arm *arm) {
  if (!arm || arm->piarm_cmpiservp) return;
  arm->piarm_cmpiservp = cmo_alloc_record<cmpiserv>(deal);
  if (arm->piarm_cmpiservp) arm->piarm_cmpiservp->serv_pays_per_year = kMonthly;
}
