// The servicing keywords of a collateral line (VAR_SCHEDCF, MASTER_SERV, TRUSTEE, ACCRUAL_LAG,
// LOANVAL, INIT_SURV_FACTOR and FREQ) read into the loan's servicing record `cmpiserv`, or into
// the servicing record of the loan's current ARM stage for FREQ after NEXTSTAGE.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_FREQ_TWICE[];          // "FREQ set twice or too late"
extern const char CMO_MSG_BAD_PISERV_KEYWORD[];  // "For deal %.200s loan %s  Bad PISERV keyword."
extern const char CMO_MSG_LOANVAL_UNDEFINED[];   // "\"%s\" is not defined"
extern const char CMO_MSG_LOANVAL_NOT_LOANVAL[]; // "\"%s\" is not defined as LOANVAL"

// Reads the value of the keyword of that code (pi_addl_list; the keyword consumed) into the
// loan's record. `arm` is the ARM stage record current on the line (NULL when none);
// `section_flag` is set for ordinary collateral sections and clear for the pass that applies an
// update file's collateral to pools already present (there MASTER_SERV copies no convention).
void pars_piserv(cmop deal, pool *pip, pi_arm *arm, int section_flag, int32_t code);
