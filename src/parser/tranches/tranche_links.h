// The links after the last record of a file: the number-to-record vectors and the tranche
// ring, blocks and tranches linked both ways, the tranche marks derived from their blocks, the
// default price/yield bases, the sums of the shares each block gives to tranches with the check
// that every block is distributed whole, and the blocks' paydown tolerances. They run after the
// deal file and again after every update file, and a run gives the same result however often it
// is repeated.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_BLOCK_NOT_REFERENCED[];  // block number
extern const char CMO_MSG_BAD_PRIN_ALLOCATION[];   // block number, percent
extern const char CMO_MSG_BAD_INT_ALLOCATION[];    // block number, percent
extern const char CMO_MSG_OC_PURELY_NOTIONAL[];    // deal, type, tranche
extern const char CMO_MSG_OC_NO_PAID_DOWN_WHEN[];  // deal, tranche
extern const char CMO_MSG_PY_GROUPS_DIFFER[];      // deal, type, tranche
extern const char CMO_MSG_NOTIONAL_FORMULA_END[];  // deal, tranche
extern const char CMO_MSG_NO_PAY_RULES[];

// Folds one block of the tranche (with its link) into t_notional_type and t_no_principal.
void update_tranche_notional_type_from_block(trp tranche, const block *b, const trblk *link);

// The links after the last record (the second word is not used).
void cm_bts_ptrs_create(cmop deal, int32_t unused);
