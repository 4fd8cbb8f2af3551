// The block records of an update file, filled from the deal's blocks: which tranche owns each
// block and under which name, the factor, the previous factor, accretion, accumulated
// shortfalls, coupon and dates; and the total of the block balances that count toward the deal
// balance.
#pragma once

#include "api/writer/cdu_write_state.h"

// Writes a block record for every block of a tranche that has them, and the outstanding blocks
// balance line after the last; the total is kept in w.block_bal.
void cm_wcdu_write_blocks(cdu_write_state &w);
