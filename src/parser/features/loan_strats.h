// The STRAT block after a reverse-mortgage loan line: a stratification of the loan's maximum
// claim amount (STRAT RML_MAX_CLAIM_AMOUNT), rows of a value and the share of the balance it
// covers between records "{" and "}". The strata go to the loan's reverse-mortgage record, whose
// maximum claim amount becomes their weighted mean.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_STRAT_NO_LOAN[];      // "Loan STRAT start before M loan record"
extern const char CMO_MSG_STRAT_NOT_RML[];      // "Loan STRAT RML_MAX_CLAIM_AMOUNT only allowed ..."
extern const char CMO_MSG_STRAT_NO_OPEN[];      // "Loan STRAT RML_MAX_CLAIM_AMOUNT missing staring {"
extern const char CMO_MSG_STRAT_NOT_INCREASING[]; // "STRAT values must increase"
extern const char CMO_MSG_STRAT_FRACTIONS[];    // "STRAT fracs must addup to 1"

// Reads the block whose header is the current record into the loan's reverse-mortgage record;
// the record after "}" is read by the caller. The third argument is not used.
void cm_pars_loan_strat(cmop deal, pool *pip, int unused);
