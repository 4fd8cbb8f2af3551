// The stage chain of a loan (see deal/items/stage_chain.h).
#include "deal/items/stage_chain.h"

const pi_arm *cm_pi_stage_chain(const pool *pip) {
  const pi_internal *in = pip->pi_internalp;
  if (in && in->pint_stages) return in->pint_stages;
  return pip->pi_armp ? pip->pi_armp->piarm_next : nullptr;
}
