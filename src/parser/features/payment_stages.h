// Payment stages of a loan and its next pay date: the servicing record in force at a period
// (a staged loan takes the record of the latest stage that has started), whether the loan
// changes its payment frequency between stages, the shift of the remaining term that makes the
// loan's next payment fall where NEXT_PAYDATE or FIRST_PAYDATE put it, and the default pool
// category that the deal's category gives.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/items/pool_side_records.h"

extern const char CMO_MSG_PAYDATE_TBA[];          // "%s is not allowed for TBA loan (%s) "
extern const char CMO_MSG_NEXT_PAYDATE_RANGE[];   // "NEXT_PAYDATE must be between 1 and %d"
extern const char CMO_MSG_NEXT_PAYDATE_DATES[];   // "NEXT_PAYDATE must be between %d and %d"
extern const char CMO_MSG_UNKNOWN_ASSETBACK[];    // "CM_ASSIGN_DEFAULT_PI_CATEGORY: unknown ..."
extern const char CMO_MSG_UNKNOWN_DEAL_CATEGORY[];

// Pool category names (pool_category_namelist; index = category), NULL-terminated.
extern const char *const pool_category_namelist[];

// The balloon schedule code of a balloon month that a next-pay shift derived (it has no
// keyword of its own).
constexpr int8_t CMO_BALLOON_SCHED_DERIVED = 5;

// The run-time term state of a loan that the loan model shifts: its remaining term and the
// first value of it, saved on the first shift.
struct cm_run_term_state {
  int16_t remterm = 0;
  int16_t first_remterm = 0;
  bool first_saved = false;
};


// 1 when the loan's payment frequency varies by stage: its own record carries the variable
// frequency flag and some stage's record has a positive payments-per-year value that differs
// from the loan's own (12 when that is not positive); else 0.
int cmo_loan_has_var_freq(cmop deal, const pool *pip);

// Shifts the loan's remaining term so that its next payment is `wanted` months away (brought
// into 1..f first); f is the pay interval in months. With a run-time state the state's term is
// shifted; without one (parse time) the pool's terms are, and a loan without a balloon month
// gets one first unless `first_pay` is set.
void cmo_adjust_remterm_by_nextpay(cmop deal, pool *pip, cm_run_term_state *state,
                                   int32_t wanted, int32_t f, int first_pay);

// Applies a parsed NEXT_PAYDATE (first_pay 0) or FIRST_PAYDATE (first_pay 1) of `months`
// (`date`: the date written, 0 for a month count) to the loan, with the range checks of
// NEXT_PAYDATE at level EXTENDED.
void cm_process_parsed_next_paydate(cmop deal, pool *pip, int32_t months, int32_t date,
                                    int first_pay);

// The default pool category of the deal's lines, from its category and, for WL deals, its
// first asset type. Fatal for a category or asset type outside the tables (CMO_POOL_CAT_POOL
// when the error comes back).
int8_t cm_assgn_default_pi_category(cmop deal);
