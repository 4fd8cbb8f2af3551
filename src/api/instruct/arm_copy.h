// The adjustable-rate records of an INSTRUCT pool: each caller record becomes one ARM record of
// the pool record that the update-file pool writer writes as the line's ARM statement and its
// NEXTARM stages.
#pragma once

#include "api/ocmo_instruct.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// "Parsing collateral in memory for deal %.200s. INSTRUCT pool %.21s ARM index sub-series
// name not terminated within %d characters "
extern const char CMO_MSG_INSTRUCT_ARM_NAME_LONG[];

// Copies the caller's record into `to`, a record that cm_init_armp has given its defaults: a
// field the caller leaves at 0 where 0 means "none" keeps the default. An empty sub-series name
// becomes "LOOKBK", which the pool writer leaves out like no name. Returns false when the name
// does not end within its field.
bool cm_copy_arminfo_struct(cmop deal, const INSTRUCT_ARM_INFO &from, pi_arm &to);

// The pool record's ARM chain from the record's chain, in order. Returns false (after raising
// the error) when a record could not be copied; the records made so far hang on the pool.
bool cm_copy_instruct_arm_chain(cmop deal, const INSTRUCT_POOL_INFO &r, pool &p);
