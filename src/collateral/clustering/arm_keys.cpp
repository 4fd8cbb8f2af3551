// The ARM keys of the clustering (see collateral/clustering/arm_keys.h).
#include "collateral/clustering/arm_keys.h"

const pi_arm *nextarm(const pool *pip, int32_t i) {
  const pi_arm *a = pip->pi_armp;
  for (int32_t moves = 0; a && moves < i; ++moves) a = a->piarm_next;
  return a;
}

int32_t cm_cluster_further_arm_steps(const pool *pip) {
  int32_t n = 0;
  for (const pi_arm *a = pip->pi_armp; a && a->piarm_next; a = a->piarm_next) ++n;
  return n;
}
