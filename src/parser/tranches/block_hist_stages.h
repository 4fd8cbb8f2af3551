// The stage history of a block: the stages in force up to the latest update, built once from the
// block's own stages, and the stages update files report (STAGE_INFO) inserted into it in date
// order. The run's stage walk reads the history; the history is the block's (blk_hist_stages)
// and is released with it.
#pragma once

#include "deal/record/deal.h"

// A full copy of the stage with its own name, linked nowhere.
stagep cm_dup_block_stage(cmop deal, const stage *source);

// Builds the block's history once (nothing when it exists): full copies of the base stage and of
// the dated stages of its list up to the first whose month is after the month of the latest
// update's deal pay date, each such stage marked in force (stage_triggered 1); WHEN stages are
// passed over.
void cm_init_block_hist_stages(cmop deal, blkp block);

// Inserts the update file's stage into the history (which exists), which takes it over: after
// the last stage that starts in an earlier month; the later stages without an ANCHOR of their
// own are dropped. A stage without a coupon floor (value 0, no formula) takes its predecessor's,
// the same for the ceiling. A stage without a NEXT pay date takes its predecessor's, unless it
// starts before the month of that date: then it pays first in its ANCHOR period on the block's
// pay day (no first pay date without an ANCHOR). Without an ANCHOR its grid follows the
// predecessor's (cm_setup_block_stage_anchor_per); with one it hands over at its anchor period.
// The stage in force at the current date is made current.
void cm_add_block_hist_stage(cmop deal, blkp block, stagep added);
