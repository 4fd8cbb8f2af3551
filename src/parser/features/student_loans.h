// The STUDENT_LOAN clause of a collateral line: "STUDENT_LOAN ( keyword value ... )" into the
// loan's student-loan record, with the defaults derived from the latest update month, the
// current status's rate terms turned into the loan's ARM record, the deferral checks and the
// status timeline. Per-status values are one value for all statuses or "(" pairs of status
// letters (SGDFRIP) and values ")"; a word with R and without I (or P) sets IN_IBR (POST_IBR) too.
#pragma once

#include <cstdint>

#include "deal/items/student_loan.h"

extern const char *const cm_student_loan_list[]; // the clause's 46 keywords

extern const char CMO_MSG_STL_STATUS_NOT_ALLOWED[]; // "status \"%s\" not allowed"
extern const char CMO_MSG_STL_REPAY_CONFLICT[];     // "\"%s\" conflict with earlier \"%s\""
extern const char CMO_MSG_STL_GUAR_PCT[];           // "bad GUAR_PCT: must be in range of 0 to 100"
extern const char CMO_MSG_STL_ACCRUEDINT_NEG[];     // "bad ACCRUEDINT: can't be negative"
extern const char CMO_MSG_STL_IBR_ABOVE_ONE[];      // "bad IBR_PMT_FRAC: can't be greater than 1."
extern const char CMO_MSG_STL_IBR_NEG[];            // "bad IBR_PMT_FRAC: can't be negative"
extern const char CMO_MSG_STL_PAYMENTS_MADE_NEG[];  // "PAYMENTS_MADE can't be negative"
extern const char CMO_MSG_STL_MINPMT_REPAY[];       // "MINPMT_AMT not allowed for REPAY status"
extern const char CMO_MSG_STL_ACCRUEDINT_REPAY[];   // "non-zero ACCRUEDINT is incompatible ..."
extern const char CMO_MSG_STL_INT_DEFER[];          // "status %s has INT_DEFER_FLAG=YES"
extern const char CMO_MSG_STL_PRN_DEFER[];          // "status %s has PRN_DEFER_FLAG=YES"
extern const char CMO_MSG_STL_INT_NOT_PRN_DEFER[];  // "status %s has INT_DEFER_FLAG=YES and ..."
extern const char CMO_MSG_STL_MINPMT_NO_DEFER[];    // "MINPMT_AMT not allowed for %s status, ..."

// The clause at the cursor (after the keyword) into the loan's record, made when missing.
void cm_pars_student_loan(cmop deal, pool *pip);
