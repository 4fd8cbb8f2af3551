// The pay actions that split the rule's available amount over several blocks or argument
// sections at once: PRO_RATA block by block for the shortfall-type pay-whats, by the classes'
// pro-rata basis across sections, or simply by balances; ORIGINAL_RATIO; CONCURRENT over the
// proportions that SUBJECT TO: PROPORTION set up; RATIO over the sections' percentages. All pay
// blocks through the one-block payer.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_BAD_PRBASIS[];          // "bad class prbasis"
extern const char CMO_MSG_ORIGRATIO_ALL_ZERO[];   // "ORIGINAL_RATIO all $0 sections"
extern const char CMO_MSG_ORIGRATIO_ZERO_SUM[];   // "ORIGINAL_RATIO balance sum = $0"
extern const char CMO_MSG_CONCURRENT_NEEDS[];     // "CONCURRENT_PAY prerequisite=    subject to: PROPORTION"
extern const char CMO_MSG_CONCURRENT_CONFLICT[];  // "CONCURRENT_PAY # of proportions conflict"
extern const char CMO_MSG_RATIO_ZERO_NOT_LAST[];  // "RATIO_PAY 0% must be last argsect"
extern const char CMO_MSG_RATIO_NOT_100[];        // "RATIO_PAY pct's don't add up to 100%"

// Pro-rata bases of a class (WRITEDOWN_PRORATA_BASIS, BALPAY_PRORATA_BASIS).
enum : uint8_t {
  CMO_PRBASIS_CURBAL = 1,
  CMO_PRBASIS_BEGBAL = 2,
  CMO_PRBASIS_MIN_CURBAL_ORIGBAL = 3,
  CMO_PRBASIS_MIN_BEGBAL_ORIGBAL = 4,
};

// The modes of cmo_simple_concurrent_pay.
enum : int32_t { CMO_CONCURRENT_PRO_RATA = 0, CMO_CONCURRENT_ORIGINAL_RATIO = 1 };

void cm_block_prorata_pay(cmop deal, const prp *clause);
void cm_block_prorata_pay_basis(cmop deal, const prp *clause);
void cmo_simple_concurrent_pay(cmop deal, prp *clause, int32_t mode);
void concurrent_pay(cmop deal, prp *clause);
void ratio_pay(cmop deal, prp *clause);

// Adds one block's basis amount and balance to section i's sums (a notional block adds
// nothing); a basis outside 1 to 4 is the fatal "bad class prbasis".
void cm_accum_block_prorata_basis_ratios(cmop deal, blkp block, int32_t basis, int32_t i,
                                         double *basis_sums, double *balance_sums);
// The same with the class's writedown basis (CURBAL without a class).
void cm_accum_block_prorata_writedown_ratios(cmop deal, classp c, blkp block, int32_t i,
                                             double *basis_sums, double *balance_sums);
