// The amortisation, penalty, group and payment phase of the pool completion: the amortisation
// type against the payment information (the term of a CONSTANT_PMT loan), the balloon-extension
// data, the book-value age, the pool's group with the CASH record of a CASH pool, the XRS strip
// complement, the non-performing and cut-off checks of the next payment, prefunded loans and
// the current payment.
#pragma once

#include "deal/record/deal.h"
#include "parser/collateral/pool_completion.h"

extern const char CMO_MSG_CONSTANT_PMT_CURPMT[];  // "... AMORT CONSTANT_PMT can't have CURPMT"
extern const char CMO_MSG_CONSTANT_PMT_FORMULA[]; // "... can't have AMORT FORMULA"
extern const char CMO_MSG_MINPMT_NEEDS_PCT[];
extern const char CMO_MSG_MINPMT_FORMULA[];
extern const char CMO_MSG_MINPMT_PCT_NEEDS_AMORT[];
extern const char CMO_MSG_BALLOON_EXT_ORIG[];
extern const char CMO_MSG_THIRD_CASH_POOL[];
extern const char CMO_MSG_CASH_FRAC_ABOVE_1[];
extern const char CMO_MSG_NONPERF_NEXT_PAYDATE[];

// Amortisation type codes (index in pool_amort_namelist) that the phase tests.
enum : uint8_t {
  CMO_AMORT_NONE = 2,
  CMO_AMORT_SCHEDULE = 3,
  CMO_AMORT_MINPMT = 4,
  CMO_AMORT_CONSTANT_PMT = 11,
  CMO_AMORT_MIXED = 13,
};

// The phase itself, cm_complete_amortisation, is declared with the completion's phase slots.
