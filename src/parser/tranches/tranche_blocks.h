// The BLOCK lines that follow a TRANCHE record: each makes a new block of the deal (or, under
// REPLACE, declares again the block of the tranche's next link) with its amount, rate and
// block keywords, or with USE links the tranche to a share of an existing block. Also the old
// form, in which the tranche is followed by a date, a number, the delay and a list of block
// numbers with their principal and interest percentages.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_NO_BLOCK_DEPS[];          // "No block dependencies for tranche"
extern const char CMO_MSG_REPLACE_TOO_MANY[];       // tranche
extern const char CMO_MSG_REPLACE_TOO_FEW[];        // tranche
extern const char CMO_MSG_USE_WITH_KEYWORD[];       // "Block keyword not allowed in a USE block"
extern const char CMO_MSG_DEFINED_FIRST[];          // "Tranche defined first must also be ..."
extern const char CMO_MSG_FIRST_BLOCK_DELAY[];      // "First block needs explicit DELAY"
extern const char CMO_MSG_PCT_NEEDS_NOTIONAL[];     // "Block PCT must be used with NOTIONAL WITH"
extern const char CMO_MSG_PCT_COUPON_BAL[];         // "Can't use BLOCK PCT with NOTIONAL ..."
extern const char CMO_MSG_CALC_CPN_NEEDS_FLOAT[];   // "Block must FLOAT for calculated ..."
extern const char CMO_MSG_PASS_THRU_AT[];           // "! PASS_THRU_RATE needed for  Block ..."
extern const char CMO_MSG_BLKPCT_EOF[];             // "EOF in block% list"
extern const char CMO_MSG_NO_BLKPCT_LIST[];         // "Tranche has no block list %s"

// Reads the BLOCK lines after the current TRANCHE record into the tranche (`replace` 1 for a
// REPLACE). Returns 1 when the record after the lines is read and waits for the dispatcher, 0
// after the old form (nothing pending) and after a line that an error trap let go (it is
// passed over).
int cm_pars_tranche_blocks(cmop deal, trp tranche, int replace);

// The old block% list: records of a block number and two percentages (principal, interest)
// up to the end-of-list record, each a new link of the tranche.
void cm_pars_blkpct_list(cmop deal, trp tranche);

