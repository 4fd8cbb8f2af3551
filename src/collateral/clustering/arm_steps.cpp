// ARM steps by position.
#include "collateral/clustering/arm_steps.h"

// Follows piarm_next at most i times, stopping early at the chain's end.
const pi_arm *nextarm(const pool *pip, int32_t i) {
  const pi_arm *step = pip->pi_armp;
  for (int32_t moves = 0; step && moves < i; ++moves) step = step->piarm_next;
  return step;
}
