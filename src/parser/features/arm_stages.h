// The ARM stage records of a loan: the record that an ARM, STEPUP, NEXTARM or NEXTSTAGE item
// fills, obtained with the combination rules of those items, and the record's defaults. The
// first record hangs on the pool (pi_armp), NEXTARM and NEXTSTAGE ARM stages are appended to
// that chain, and stages of a loan without ARM terms (NEXTSTAGE alone) to the chain of the
// pool's internal block.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The forms of an ARM stage record.
enum : int32_t {
  CMO_ARM_MODE_PLAIN = 0,         // ARM: the loan's first record
  CMO_ARM_MODE_STEPUP = 1,        // STEPUP: the first record of a step-up loan
  CMO_ARM_MODE_NEXTSTAGE = 2,     // NEXTSTAGE without ARM terms
  CMO_ARM_MODE_NEXTSTAGE_ARM = 3, // NEXTSTAGE ARM
  CMO_ARM_MODE_NEXTARM = 4,       // NEXTARM
};

// The settings bit (altc_clear_arm_params) that lets an update file give ARM terms to a loan
// that had none in the deal file; it also keeps ARM indexes from being registered.
constexpr int32_t CMO_CLEAR_ARM_INDEX_BIT = 0x1000;

extern const char CMO_MSG_NEXTSTAGE_ON_ARM[];     // "... NEXTSTAGE without ARM could not be ..."
extern const char CMO_MSG_STAGE_WITHOUT_ARM[];    // "... NEXTARM or NEXTSTAGE with ARM could ..."
extern const char CMO_MSG_MULTIPLE_ARM[];         // "... has multiple ARM and/or STEPUP keywords "
extern const char CMO_MSG_MERGE_STAGE[];          // "... NEXTSTAGE or NEXTARM in CDU is not ..."
extern const char CMO_MSG_MERGE_NOT_ARM[];        // "... not an ARM in CDI, but ARM in CDU "
extern const char CMO_MSG_MERGE_STEPUP_MIX[];     // "... can't combine STEPUP and regular ARM "

// The defaults of a new record: index kind 'c', minimum payment 100 percent, sub-name "NONAME".
void cm_init_armp(pi_arm *arm);

// The record for an item of the given form. `section_flag` is set for ordinary collateral
// sections and clear for the merge pass of update-file collateral into pools already present,
// which may only reuse or replace the first record. Returns NULL after a refused combination
// whose error came back.
pi_arm *cm_malloc_pi_armp(cmop deal, pool *pip, int section_flag, int32_t mode);
