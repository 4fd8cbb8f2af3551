// The handlers of the pool keywords that shape a loan's payments: BALLOON (with its schedule,
// REAL, IO and EXTEND entries), GPM and TPM, CURPMT, LOANSTAT, AMORT and STEPUP.
#pragma once

#include <cstdint>

#include "parser/collateral/pool_keyword_line.h"

// Balloon schedules by code (index = pi_balloon_sched), NULL-terminated.
extern const char *const balloonsched_list[];

extern const char CMO_MSG_BALLOON_SET_ONCE[];  // "BALLOON set too late or twice. ..."
extern const char CMO_MSG_MAX_BALLOONEXT[];    // "OCMO_MAX_BALLOON_EXTENSIONS (%d) exceeded"
extern const char CMO_MSG_BALLOONEXT_MONTHS[]; // "asset %s has balloon extension months ..."
extern const char CMO_MSG_GPM_TERM_SET_ONCE[]; // "GPM/TPM loan can not have a prefund or ..."

// The longest total of balloon-extension months a loan may have.
constexpr int32_t CMO_MAX_DEAL_MONTHS = 1200;

void cm_kw_balloon(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_gpm_tpm(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_curpmt(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_amort(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_loanstat(cmop deal, cm_pool_kw_line &l, int32_t code);
// STEPUP: the loan's step-up ARM record (parser/features/stepup_loans.h), the current record of
// the line afterwards (none when every step lies in the past).
void cm_kw_stepup(cmop deal, cm_pool_kw_line &l, int32_t code);
