// The deal-level facts that records give as amounts, switches and codes: the deal amount and the
// REAL_COLLAT flag, MEGA_IS_WAVG, CHILD_HAS_INDEPENDENT_GROUP, the servicer-advance and
// delinquency-availability codes of the groups, and the crossover formula.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_CROSSOVER_WHEN_TWICE[]; // "CROSSOVER_WHEN already defined"

// Servicer-advance codes (SERVICER_ADVANCE).
enum : int8_t {
  CMO_SERVICER_ADVANCE_UNKNOWN = 0,
  CMO_SERVICER_ADVANCE_ALWAYS = 1,
  CMO_SERVICER_ADVANCE_NEVER = 2,
  CMO_SERVICER_ADVANCE_LIKELY = 3,
};

// Record handlers of the dispatcher (cursor past the record's keywords; return 0).
// "DEAL amount [REAL_COLLAT]": the deal amount; in an update file only a positive amount
// replaces it, and REAL_COLLAT counts in the deal file only (cleared by the caller's
// altc_ignore_real_collat).
int cm_pars_deal_amount(cmop deal, int32_t rectype);
// "MEGA_IS_WAVG" and "CHILD_HAS_INDEPENDENT_GROUP": switches of the deal.
int cm_pars_mega_is_wavg(cmop deal, int32_t rectype);
int cm_pars_child_has_indep_group(cmop deal, int32_t rectype);
// "SERVICER_ADVANCE [GROUP g] UNKNOWN | ALWAYS | NEVER | LIKELY": the group's code (group 0,
// the whole deal, without GROUP).
int cm_pars_servicer_advance(cmop deal, int32_t rectype);
// "DELINQ_AVAIL_CODE LOANLEVEL | AGGREGATE [GROUP g] = n": one of the group's two codes.
int cm_pars_delinq_avail_code(cmop deal, int32_t rectype);
// "COLLAT_ORIGBAL [GROUP g] amount": the group's original collateral balance, which an update
// file written without distribution tables restates for each group.
int cm_pars_collat_origbal(cmop deal, int32_t rectype);
// "CROSSOVER_WHEN formula": the deal's crossover formula; a second one is refused with
// "CROSSOVER_WHEN already defined".
int cm_pars_crossover_when(cmop deal, int32_t rectype);
