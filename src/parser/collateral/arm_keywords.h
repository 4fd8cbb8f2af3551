// The ARM keywords of collateral lines: ARM, NEXTARM and NEXTSTAGE open an ARM stage record and
// make it the line's current one; the ARM term keywords after them fill single terms of that
// record (index, margin, resets, caps and floors, rates, rounding, the sub-pool split), each
// first passing the ARM guard: a line without a current record refuses them, except a
// generic-instrument ('U') line, which makes the record there.
#pragma once

#include <cstdint>

#include "parser/collateral/pool_keyword_line.h"

extern const char CMO_MSG_ARM_ONLY_AFTER_ARM[];   // "For deal %.200s loan %s keyword %s only ..."
extern const char CMO_MSG_ARM_NOT_IN_LIST[];      // "- internal error: ARM keyword not in ..."
extern const char CMO_MSG_ARM_SUBPOOL_FRAC[];     // "ARM subpool frac must be > 0."
extern const char CMO_MSG_NEXT_AMORT_STAGE[];     // "... NEXT_AMORT could be used only for ..."
extern const char CMO_MSG_NEXT_AMORT_NONE[];      // "... only NEXT_AMORT NONE is allowed "

// The targets and methods of ROUNDING rules; a rule stores the position plus 1.
extern const char *const arm_rounding_target_list[]; // INDEX, NETRATE, GROSSRATE
extern const char *const arm_rounding_method_list[]; // CEIL, FLOOR, ROUND
// The negative-amortisation limit actions (NEGAM_LIMIT_ACTION) by code: RECAST, IO.
extern const char *const negam_limit_list[];

// Appends the rule "(target, method, precision)" at the cursor to the record's rules and sets
// its rounding kind to 4.
void cm_pars_arm_rounding_method(cmop deal, pool *pip, pi_arm *arm);

// The handlers (codes in deal/items/pool_keyword_table.h).
void cm_kw_arm(cmop deal, cm_pool_kw_line &l, int32_t code);        // ARM
void cm_kw_arm_stage(cmop deal, cm_pool_kw_line &l, int32_t code);  // NEXTARM, NEXTSTAGE
void cm_kw_arm_flag(cmop deal, cm_pool_kw_line &l, int32_t code);   // CONV, TEASER
void cm_kw_arm_rate(cmop deal, cm_pool_kw_line &l, int32_t code);   // NEXTRATE, ORIGRATE and net/gross
void cm_kw_arm_number(cmop deal, cm_pool_kw_line &l, int32_t code); // PMTCAP, PMTFLOOR, INIT_PERCAP, MINPMT_PCT
void cm_kw_arm_integer(cmop deal, cm_pool_kw_line &l, int32_t code); // ROUNDRATE, RECAST, INIT_RECAST, INIT_RESETPER
void cm_kw_arm_term(cmop deal, cm_pool_kw_line &l, int32_t code);   // the terms of the ARM statement
void cm_kw_subpool(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_indexval(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_rounding(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_negam_limit_action(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_next_amort(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_arm_premod(cmop deal, cm_pool_kw_line &l, int32_t code); // ARM_PREMOD_WAC, _SERVFEE
