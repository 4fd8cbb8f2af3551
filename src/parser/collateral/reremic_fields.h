// The positional part of a C line (a tranche of another deal held as collateral): the agency,
// the tranche name and the fraction held, and what the line sets once its keywords are read.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_TRANCHE_NAME_QUOTED[]; // "Tranche name without quote expected"
extern const char CMO_MSG_TRANCHE_LABEL[];       // "Tranche"

// The fraction stored for a fraction written as 0, so that it stays distinguishable from none.
constexpr double CMO_REREMIC_ZERO_FRACTION = 1e-20;

// Reads the agency word, the tranche name (at most 20 characters, unquoted) into pi_pooltype
// and the fraction into pi_origbal: USE_ALL gives the USE_ALL mark (-1.0), 0 gives 1e-20.
void cm_pars_reremic_head(cmop deal, pool *pip);

// After the keywords: the category becomes REMIC (another value is reported at SERIOUS), the
// child deal is read unless an update file or a reduced-parse mode defers it, the pool's group
// is set up and the cash-flow type is that of a child-deal tranche.
void cm_finish_reremic_line(cmop deal, pool *pip);
