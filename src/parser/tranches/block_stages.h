// The stages of a block: NEXTSTAGE stages after a block's keywords (dated or WHEN stages), the
// one stage of an update file's STAGE_INFO, and generated forecast stages inserted by date; the
// reset of a stage's floating terms and the copy of one stage into another.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The stage keywords; the index is the keyword's code and the code of its given-mark.
extern const char *const stage_keyword_list[];

// Parse modes: the block's NEXTSTAGE list (stages appended), an update file's stage (a list of
// its own), a generated forecast stage (inserted by date, beginning with the word NEXTSTAGE).
enum : int32_t { STAGES_NEXTSTAGE = 0, STAGES_UPDATE_FILE = 1, STAGES_FORECAST = 2 };

// Copy modes: overlay of the given terms, full copy, update-file stage.
enum : int32_t { STAGE_COPY_OVERLAY = 0, STAGE_COPY_FULL = 1, STAGE_COPY_UPDATE = 2 };

// Parses the stage text at the cursor into stage records of the list whose head is *head (the
// block's base stage in modes 0 and 2; NULL to start a list of its own in mode 1) and writes
// the head back.
void cmo_pars_blk_stages(cmop deal, blkp block, trp tranche, stagep *head, int32_t mode);

// Copies the terms of `source` into `target` by the mode.
void cm_copy_block_stage(cmop deal, stagep target, const stage *source, int32_t mode);
// Appends to the target block's stages a copy (by the mode) of each NEXTSTAGE stage of the
// source block: the WHEN condition parsed anew from its text, the name duplicated, the FREQ-given
// mark kept.
void cm_copy_stage_list(cmop deal, blkp target, const block &source, int32_t mode);

// Resets a stage's floating terms: multiplier 1, margin, ceiling and floor without formulas and
// values (ceiling 9999), index ceiling and floor 0.
void cm_init_stage_float_parameters(cmop deal, stagep s);
