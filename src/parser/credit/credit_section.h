// RESERVE_FUND, LETTER_OF_CREDIT and FINANCIAL_GUARANTY records: the enhancement's name, an
// optional ON list and its keywords. In the deal file a record defines its enhancement (and,
// at the end, completes its coverage and marks the blocks it covers); in an update file a record
// of a known name updates its as-of values, and one of an unknown name is passed over silently.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_CRED_DECLARED[];      // "Credit_enhancement \"%s\" already declared"
extern const char CMO_MSG_CRED_LOC_NAME[];      // "Credit enhancement named \"LOC\" should be ..."
extern const char CMO_MSG_CRED_ZERO_INIT[];     // "RESERVE_FUND init balance formula evaluates ..."
extern const char CMO_MSG_CRED_BAD_FUNDING[];   // "Bad ECE funding from real tranche %s %s"
extern const char CMO_MSG_CRED_PSEUDO_BLOCK[];  // "REINVEST_AT PSEUDO_BLOCK can only be ..."
extern const char CMO_MSG_CRED_DUPLICATED[];    // "%s duplicated for \"%s\""
extern const char CMO_MSG_CRED_NEG_ACCUM[];     // "TOTAL_PAYOUT_ACCUM (%.2f) can't be negative"
extern const char CMO_MSG_CRED_INTSHORT_DEPR[]; // "INTEREST_SHORTFALL is deprecated. ..."
extern const char CMO_MSG_CRED_DUP_FULL_NAME[]; // "Duplicated full name \"%s\" for Credit ..."
extern const char CMO_MSG_CRED_BUCKET_NOT_FG[]; // "CLAIM_BUCKET not allowed on \"%s\", ..."
extern const char CMO_MSG_CRED_RULES_FUND[];    // "Credit enhancement: FUND_FROM RULES can't ..."
extern const char CMO_MSG_CRED_FUND_BOTH[];     // "Credit enhancement: can't use both ..."

// Reads one credit enhancement record (cursor after the record type): kind 0 reserve fund,
// 1 letter of credit, 2 financial guaranty.
void pars_credit_enhancement(cmop deal, int32_t kind);

// The dispatcher's handler of the three record types; returns 0.
int cm_pars_credit_record(cmop deal, int32_t rectype);
