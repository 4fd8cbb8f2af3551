// The entries of the blocks' ORIGBAL_REDUCED_TO schedules in force at a date, and the update
// step that puts them in force: the entries the update-file readers and the history restatement
// divide by, and the reduced original balance of a block.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Mode bits of cm_apply_block_origbal_reduced_to.
enum : int32_t {
  CMO_PBBR_SET_CDU = 1,     // set b_pbbr_cdu and b_pbbr_cdu_prev
  CMO_PBBR_SET_ORIGBAL = 2, // once per block: b_pbbr_applied and the original balance
};

// The block's entry in force at the date: the last entry whose pay date is not after it; NULL
// when the block has no schedule or its first entry is later than the date.
pbbrp cm_get_pbbrp(cmop deal, blkp block, int32_t date);

// For every block of the deal with a schedule, as of the deal pay date d of the update date:
// bit 1 sets b_pbbr_cdu to the entry in force at d and b_pbbr_cdu_prev to the entry in force one
// month before d, but not before the deal pay date of the deal's base update (when it has one);
// bit 2, once per block (while b_pbbr_applied is NULL), sets b_pbbr_applied to
// the entry in force at d and, when that entry's balance is positive, the block's original
// balance to it.
void cm_apply_block_origbal_reduced_to(cmop deal, int32_t cdu_date, int32_t mode);

// The tranche-level copy of the schedule its blocks share (t_pbbr_kind 1), built from the first
// block's schedule on first request and kept in t_pbbr_list (owned): each entry keeps the
// block's entry's dates, ratio and timing. The head's balance is the tranche's original balance
// at the update of the head's pay date, and its dates are 0 (in force from the start); each later
// entry's balance is the head's times the entry's ratio. NULL for another kind, a tranche
// without blocks or whose first block has no schedule.
pbbrp cm_tr_pbbr_list(cmop deal, trp tranche);

// The block's original balance for balance totals: 0 when the creation test is on
// (`ignore_creation` 0) and the block's CREATION date is after `date`; else its original
// balance, or with `reduced_base` the ORIGBAL_REDUCED_TO balance in force at the deal's current
// update (the start of the run), times its FACTOR when that is not 1.
double cmo_get_blk_orig_bal(cmop deal, blkp block, int32_t reduced_base, int32_t ignore_creation,
                            int32_t date);

// 1 when the tranche's blocks share one ORIGBAL_REDUCED_TO schedule whose entry in force at the
// deal's current update (the start of the run) reduces the balance to zero; else 0.
int32_t cm_tr_reduced_to_zero_start(cmop deal, trp tranche);
