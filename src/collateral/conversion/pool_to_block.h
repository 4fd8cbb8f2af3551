// The collateral conversion: a pool record (one collateral line: a pool, a loan or a bond)
// becomes the input block of the loan cash-flow calculator just before it is projected.
#pragma once

#include "deal/record/deal.h"

struct mb;
struct pool;

// The pool-amortisation codes of pool_amort_namelist (pi_amort_type).
enum : uint8_t {
  CMO_AMORT_REGULAR = 0, CMO_AMORT_RULE78 = 1, CMO_AMORT_NONE = 2, CMO_AMORT_SCHEDULE = 3,
  CMO_AMORT_MINPMT = 4, CMO_AMORT_PMT_SCHEDULE = 5, CMO_AMORT_LEVEL_PRINC = 6,
  CMO_AMORT_FORMULA = 7, CMO_AMORT_CONTR_CF = 8, CMO_AMORT_FULLY_AM = 9,
  CMO_AMORT_PCT_PER_ANNUM = 10, CMO_AMORT_CONSTANT_PMT = 11, CMO_AMORT_ZEROPMT = 12,
  CMO_AMORT_MIXED = 13,
};

extern const char CMO_MSG_BOND_NO_FREQ[]; // "PI_TO_MBS: bond has 0 freq"

// Fills `block` from the pool record `pip` for a projection in the deal's current run, and
// installs or clears the block's per-period callback. Every field it writes is rewritten on
// each call. Errors are raised on the deal.
void cm_pi_to_mbs(cmop deal, pool *pip, mb *block);
