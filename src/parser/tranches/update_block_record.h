// The BLOCK record of update files: brings an existing block, named by number or by tranche
// name (name#k for the k-th block), up to date for the update month: its factor (or an amount
// turned into a factor, or the deal file's start-balance formula), previous factor, accretion,
// accumulated shortfalls, reported coupon, dates and stage history.
//
//      Block 4 "A#2"
//     AMT 600 PREV 1e-20 COUPON 5.25 IDXDATE 20240101   !  Current and previous factors
//     20240201 20240225     !  Next payment date
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_CDU_STARTBAL_WITHOUT_CDI[];   // "For deal %.200s block %d ..."
extern const char CMO_MSG_CDU_COUPON_BAL_AMOUNT[];     // "For notional COUPON_BAL block AMOUNT ..."
extern const char CMO_MSG_CDU_NEGATIVE_FACTOR[];       // "Block %d has negative factor of (%.12f)"
extern const char CMO_MSG_CDU_FACTOR_AFTER_PAID_DOWN[]; // "Block %d has non-zero CDU factor ..."

// The factor marker of a block whose start balance the deal file's CDU_STARTBAL formula gives
// once the whole deal is parsed.
constexpr double CMO_STARTBAL_EXPR_FACTOR = 1.234e-22;

// Reads the update-file BLOCK record at the cursor (after the keyword) and the lines after it;
// the reader is left on the record after the block. Returns the block number updated, or a
// negative number when the record names no block of the deal (an unknown tranche, a block the
// tranche does not have, or, with the error reports muted or taken by a trap, a bad block
// number): the record is then skipped up to the next line that begins with "!" and no block is
// touched.
int32_t cm_cdu_pars_block(cmop deal);
