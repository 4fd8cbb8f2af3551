// The payment grid of a block's stages: where each NEXTSTAGE's payments start and at which
// period they hand over from the stage before, so that a stage with another frequency continues
// on the last payment of the old grid.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_STAGE_FIRST_PAYDATE[]; // "Block %d stage first paydate %ld earlier ..."
extern const char CMO_MSG_STAGE_BDAY_ORDER[];    // "For deal %.200s tranche/block %s NEXTSTAGE ..."

// The grid of stage S that follows stage P. The hand-over period (stage_prev_pay_per) is the
// last payment period of P's grid at or before S's start period, searched down to P's start
// period (period 1 for the base stage); S then pays on from it with P's first pay period.
// Without one, S's first pay period is that of its NEXT pay date, else the block's, and its
// anchor is that period. An ANCHOR date of S sets its anchor period whatever was found.
void cm_setup_block_stage_anchor_per(cmop deal, blkp block, stagep s, const stage *p);

// The grids of the deal-file stages in order: the base stage anchors at the block's first pay
// period; a WHEN stage pays from the block's first pay period and leaves the grid to the dated
// stages around it; a dated stage follows the last dated stage. A stage whose NEXT pay date lies
// before the deal's first period is the fatal "Block %d stage first paydate %ld earlier than
// deal first pay date %ld". At error-check level 10 and above a dated stage whose business-day
// adjusted pay date of its start month comes before the adjusted pay date of the month before
// raises the warning "For deal %.200s tranche/block %s NEXTSTAGE %ld businessday adjusted date
// %ld is earlier than previous month businessday adjusted date %ld " (code 10; the set-up goes
// on when it is skipped). The stage in force at the block's first pay date is made current.
void cm_setup_block_cdi_stages_clock_info(cmop deal, blkp block);

// Makes the stage in force at the date the block's current stage (with its business-day record
// and coupon; the pay frequency stays). A block without NEXTSTAGE stages gets its base stage and
// base frequency. With `from_start` the search runs over the current scenario's stage list when
// the block keeps a non-empty one for it, else over the history list of the update files, else
// over the deal-file chain; without it the search goes on from the current stage. WHEN stages are
// passed over; the last dated stage whose month is not after the date's month wins.
void cmo_set_current_stagep(cmop deal, blkp block, int32_t date, int32_t from_start);

// The stage that cmo_set_current_stagep with `from_start` would make current at the date, left
// unchanged on the block: the reader's look-up of the terms in force (the base stage when no
// dated stage has started).
stagep cm_block_stage_in_force(cmop deal, blkp block, int32_t date);

// Puts a saved stage back as the current stage (with its business-day record and coupon).
void cm_restore_stagep(cmop deal, blkp block, stagep saved);
