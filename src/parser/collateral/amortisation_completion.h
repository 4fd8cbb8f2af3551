// The amortisation, penalty, group and payment phase of the pool completion: the amortisation
// type against the payment information (the term of a CONSTANT_PMT loan), the balloon-extension
// data, the book-value age, the pool's group with the CASH record of a CASH pool, the XRS strip
// complement, the non-performing and cut-off checks of the next payment, prefunded loans and
// the current payment; a student loan with the generic benefit-program list is refused.
#pragma once

#include "deal/record/deal.h"
#include "parser/collateral/pool_completion.h"
#include "parser/features/amortisation_terms.h" // the amortisation type codes

extern const char CMO_MSG_CONSTANT_PMT_CURPMT[];  // "... AMORT CONSTANT_PMT can't have CURPMT"
extern const char CMO_MSG_CONSTANT_PMT_FORMULA[]; // "... can't have AMORT FORMULA"
extern const char CMO_MSG_STUDENT_BENEFIT_PROGRAM[]; // "... STUDENT loan may not use generic ..."
extern const char CMO_MSG_MINPMT_NEEDS_PCT[];
extern const char CMO_MSG_MINPMT_FORMULA[];
extern const char CMO_MSG_MINPMT_PCT_NEEDS_AMORT[];
extern const char CMO_MSG_BALLOON_EXT_ORIG[];
extern const char CMO_MSG_YM_NEEDS_FORMULA[];       // "PREPAY_FLAG with YM  requires YM_FORMULA "
extern const char CMO_MSG_YM_FORMULA_VAR_FREQ[];    // "... NEXTSTAGE with variable frequency ..."
extern const char CMO_MSG_YM_FORMULA_VAR_DAYCOUNT[]; // "... NEXTSTAGE with variable daycount ..."
extern const char CMO_MSG_BALLOON_PENALTY[]; // "For deal %.200s %s loan %s PREPAY_FLAG is setting penalty ..."
extern const char CMO_MSG_THIRD_CASH_POOL[];
extern const char CMO_MSG_CASH_FRAC_ABOVE_1[];
extern const char CMO_MSG_NONPERF_NEXT_PAYDATE[];

// The phase itself, cm_complete_amortisation, is declared with the completion's phase slots.
