// The ARM keys of the clustering (see collateral/clustering/arm_keys.h).
#include "collateral/clustering/arm_keys.h"

int32_t cm_cluster_further_arm_steps(const pool *pip) {
  int32_t n = 0;
  for (const pi_arm *a = pip->pi_armp; a && a->piarm_next; a = a->piarm_next) ++n;
  return n;
}
