// The stage chain of a loan: the stages whose servicing terms replace the loan's own from their
// start month on. A loan without ARM terms chains its NEXTSTAGE stages on its internal block
// (pint_stages); an ARM loan's later stages (NEXTARM, NEXTSTAGE ARM) follow its first ARM record
// on the pool's pi_arm chain, the first record being the loan itself. The servicing record in
// force and the variable-frequency test walk the one chain this gives; the ARM statement
// appends to it.
#pragma once

#include "deal/items/pools.h"

// The first stage of the loan's stage chain: the internal block's chain when it has one, else
// the ARM record after the pool's first; NULL for a loan without stages.
const pi_arm *cm_pi_stage_chain(const pool *pip);
