// The deal's current-balance vector (see collateral/run/deal_curbal.h).
#include "collateral/run/deal_curbal.h"

#include "deal/runstate/collat_run_fields.h"

void cm_zero_deal_vcurbal(cmop deal) {
  cm_collat_run(deal).vcurbal.assign(CMO_CURBAL_VECT_LEN, 0.0);
}
