// The ARM step phase of the pool completion: every ARM step record of the pool, from the first
// along its chain, gets the defaults of the terms its line left unset, its first reset months,
// its rates on the completion's (net) basis, its negative-amortisation flag, and its index
// registered with the deal (checked against the deal file's on an update line of a REAL_COLLAT
// deal).
#pragma once

#include "parser/collateral/pool_completion.h"

extern const char CMO_MSG_ARM_FLOOR_ABOVE_CAP[];    // "Loan (%s) ARM life floor higher than ..."
extern const char CMO_MSG_ARM_INDEX_MISMATCH[];     // "For REAL_COLLAT deal ... ARM index don't ..."
extern const char CMO_MSG_ARM_SUBNAME_MISMATCH[];   // "... ARM index subname don't match ..."

// The settings bit (altc_clear_arm_params) that clears the maximum negative amortisation.
constexpr int32_t CMO_CLEAR_ARM_NEGAM_BIT = 0x20;

// The phase (declared with the phase slots in parser/collateral/pool_completion.h).
void cm_complete_arm_steps(cmop deal, cm_pool_completion &c);
