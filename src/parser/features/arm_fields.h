// The adjustable-rate terms of a loan: the ARM statement (ARM, NEXTARM and NEXTSTAGE with their
// positional terms) and the readers of the single ARM terms that both the statement and the
// pool keywords use. Every term follows the once-only rule at the caller's level: an unset term
// takes the value, an equal value passes, a different one fails the term's "set too late or
// twice" check and is stored when that check comes back.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_ARM_INDEX_MULT_ZERO[];  // "ARM Index Multiplier 0. is not allowed "
extern const char CMO_MSG_ARM_STAGE_RESET_DATE[]; // "... NEXT RESETdate %d (month %d) can't ..."
extern const char CMO_MSG_ARM_NET_LIFECAP[];      // "Loan %s lifecap %.2f is too high for ..."
extern const char CMO_MSG_ARM_MAX_NEGAM[];        // "... ARM's max negam (%.5f) should be ..."
extern const char CMO_MSG_ARM_COMBINE_STAGES[];   // "... NEXTARM could not be combined with ..."
extern const char CMO_MSG_ARM_START_ORDER[];      // "... start month (%d) is not increasing ..."
extern const char CMO_MSG_ARM_START_AGE[];        // "... start month (%d) should be greater ..."
extern const char CMO_MSG_ARM_LOOKBACK_CHANGE[];  // "... lookback (%d) could not change ..."
extern const char CMO_MSG_ARM_GROSSRATE_FORMULA[]; // "Couldn't combine ARM with grossrate formula."

// Unset and special values of the ARM terms.
constexpr int32_t CMO_ARM_UNSET_INDEX = 9999;
constexpr int32_t CMO_ARM_DUMMY_INDEX = -999;
constexpr int32_t CMO_ARM_SYNC_PAYDATE = -998;   // the reset follows the pay date
constexpr double CMO_ARM_NO_LIMIT = 99999.0;     // no cap, no floor of its own, no negam limit

// The single terms, read at the cursor into the ARM record `arm` of the pool.
void cm_pars_arm_index(cmop deal, pool *pip, pi_arm *arm, int32_t level);
void cm_pars_margin(cmop deal, pool *pip, pi_arm *arm, int32_t level);
void cm_pars_ntillreset(cmop deal, pool *pip, pi_arm *arm, int32_t level);
void cm_pars_resetper(cmop deal, pool *pip, pi_arm *arm, int32_t level);
void cm_pars_paym_ntillreset(cmop deal, pool *pip, pi_arm *arm, int32_t level);
void cm_pars_paym_resetper(cmop deal, pool *pip, pi_arm *arm, int32_t level);
void cm_pars_life_cap(cmop deal, pool *pip, pi_arm *arm, int32_t level);
void cm_pars_reset_cap(cmop deal, pool *pip, pi_arm *arm, int32_t level);
void cm_pars_reset_floor(cmop deal, pool *pip, pi_arm *arm, int32_t level);
void cm_pars_life_floor(cmop deal, pool *pip, pi_arm *arm, int32_t level);
void cm_pars_negam(cmop deal, pool *pip, pi_arm *arm, int32_t level);
void cm_pars_lookback(cmop deal, pi_arm *arm, int32_t level);

// The ARM statement after ARM (mode 0), NEXTSTAGE (mode 2, 3 when ARM follows) or NEXTARM
// (mode 4); the forms are those of parser/features/arm_stages.h. `section_flag` as for
// cm_malloc_pi_armp. A 'U' line reads no terms. Returns the record filled, which becomes the
// line's current ARM record; NULL when the record was refused (the terms are then read into
// nothing).
pi_arm *cm_pars_loan_arm(cmop deal, pool *pip, int section_flag, int32_t mode, int32_t line_kind);
