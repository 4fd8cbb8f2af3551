// The ARM keys of the clustering (see collateral/clustering/arm_keys.h).
#include "collateral/clustering/arm_keys.h"

int32_t cm_cluster_further_arm_steps(const pool *pip) {
  int32_t n = 0;
  for (const pi_arm *a = pip->pi_armp; a && a->piarm_next; a = a->piarm_next) ++n;
  return n;
}

// Two pools that reset on the same months but read the index a different number of days before
// their pay dates take different index values, so they may not share one cluster.
int32_t cm_cluster_arm_reset_detail_key(const pool *pip) {
  return pip->pi_armp ? pip->pi_armp->piarm_lookback : 0;
}
