// The block stages of a run: the scenario's stage list of each staged block, started from the
// block's history, grown as the block's NEXTSTAGE stages start (a dated stage in its month, a
// WHEN stage in the first period its condition holds), and the period's passes that make the
// stage in force current and set the INTPAY_WHEN flags.
//
// Field readings: a stage's scenario state is stage_fired (0 not started in the scenario, 1 in
// force from history, 2 started in the run, 3 on a list copy: appended after the first-period
// run), its saved state stage_fired_saved, its history state stage_triggered and its forecast
// mark stage_inserted; the block's INTPAY_WHEN result is blk_intpay_when_val (the condition's
// value, 0 when not evaluated); the deal has staged blocks and INTPAY_WHEN blocks by
// blocks.cmo_has_nextstage and blocks.cmo_has_intpay_when.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "deal/record/deal.h"

// The mark of each block's scenario list that a trial pass leaves for the real pass of the same
// period: the last stage the list held before the trial pass. The period step holds it.
using cm_stage_marks = std::unordered_map<const block *, stagep>;

// (Re)builds the current scenario's list of the block from its history: full copies up to the
// first one appended after the first-period run; every NEXTSTAGE stage's scenario state becomes
// its history state. Nothing for a block without a scenario slot for the scenario.
void cm_init_block_scen_stages(cmop deal, blkp block);

// Starts the block's NEXTSTAGE stages due in the current period: in template order, a stage not
// started yet starts when its WHEN condition is above 1e-5, or, dated, when the month of the
// current date has reached its month. Once a forecast stage is in force only forecast stages
// start. Each started stage is appended to the scenario's list as the last stage overlaid with
// the stage's own terms, starting on the first of the current month, on the grid after the last:
// a FREQ, NEXT or ANCHOR of the stage moves the block's pay grid from that month on, since the
// block's dates read the stage in force from this list.
void cm_add_block_scen_stage(cmop deal, blkp block);

// Adds to the block's history the dated stages that start after the month of the latest update's
// deal pay date and not after the month of the block's settlement pay date (none when the latest
// update is already in that month and after the base update, or when a WHEN stage is not in
// force yet: a floating block then marks its coupon and the deal as resting on dynamic values,
// b_coupon_dep and dyn_value_flag 2): the last history stage overlaid with the stage's own
// terms, on the grid after it, the stage marked in force before settlement (stage_triggered 2).
// A stage is added once.
void cm_maybe_add_block_addl_hist_stages(cmop deal, blkp block);

// 1 when a WHEN stage of the block is not in force as of the latest update, else 0.
int32_t cm_block_has_untriggered_when_stage(cmop deal, blkp block);

// The block's INTPAY_WHEN result of the current period: cleared; evaluated at the current period
// only when the block does not pay interest in it without the condition.
void cm_init_one_block_intpay_when_flag(cmop deal, blkp block);

// The block's stages of the period. A trial pass marks the scenario list's last stage and saves
// every stage's scenario state; a real pass after a trial cuts the list back to the mark, takes
// the states back and makes the stage in force at the current date current again. Both then
// start the stages due and make the stage in force current.
void cm_set_block_stages(cmop deal, blkp block, int32_t trial, cm_stage_marks *marks);

// The period's stage pass over every block (stages when it has NEXTSTAGE stages, the days of
// accrual, the INTPAY_WHEN result) and the IRR blocks' stages. Nothing when the deal has neither
// staged nor INTPAY_WHEN blocks. `marks` may be NULL for a real pass that follows no trial.
void cm_set_blocks_stages_and_intpay_when(cmop deal, int32_t trial, cm_stage_marks *marks);

// The stages of a block at run start: the history built when missing and brought up to the
// block's settlement, with `known` the scenario's list rebuilt, and the stage in force at the
// deal pay date of the latest update made current; a block with INTPAY_WHEN gets its result for
// the current period. A WHEN stage that gives FREQ, NEXT or ANCHOR is refused: "Pay grid of a
// WHEN stage cm_block_stage_at is not supported yet".
void cm_init_block_stages_for_run(cmop deal, blkp block, int32_t known);

// Releases the block's stage list of a scenario slot; a current stage in it gives way to the
// base stage.
void cm_free_block_scen_stages(cmop deal, blkp block, int32_t slot);
