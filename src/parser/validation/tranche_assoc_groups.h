// The collateral groups a tranche is associated with: for an ordinary tranche the groups of its
// blocks, for a credit-enhancement pseudo tranche the groups its credit covers, for a hedge
// pseudo tranche the groups its hedge covers. Each group number appears once, in the order it is
// first met.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/credits.h"
#include "deal/record/deal.h"

// Rebuilds the tranche's `t_assoc_groupnos`: from its blocks when it has any, else from its
// credit enhancement's coverage, else from its hedge's (or its hedge leg's hedge's) coverage;
// empty otherwise.
void cm_set_v_tr_assoc_groupnos(cmop deal, tranche *t);

// The groups a hedge tranche's coverage names, appended to `out` where new; the count of `out`
// afterwards. A tranche without a hedge record takes the hedge of the first tranche whose hedge
// lists its leg; none: nothing is added. Coverage kinds: a group, a block's group, the groups of
// a class's blocks (with a class table), the groups of a tranche's blocks (with a tranche
// table); other kinds add nothing. A bad block, class or tranche number raises its error.
int16_t cm_get_v_hedge_on_groupnos(cmop deal, const tranche *t, std::vector<int16_t> &out);
// The same walk over a credit enhancement's coverage, starting from an empty `out`.
int16_t cm_get_v_cred_on_groupnos(cmop deal, const cmo_credit *cr, std::vector<int16_t> &out);
