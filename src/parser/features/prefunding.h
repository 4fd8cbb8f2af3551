// Prefunded loans: a loan the deal buys some months after its issue. Its collateral line gives
// the loan as it will be at purchase; the months still to come shift its terms so that the loan
// starts later. PREFUND n counts the months from the deal's issue, XPREFUND n from now (the
// update being read).
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// pi_gtpm_kind of a prefunding loan.
constexpr uint8_t CMO_LOAN_KIND_PREFUND = 4;

// Message texts.
extern const char CMO_MSG_PREFUND_AFTER_DATE[];   // "For deal %.200s loan %s with loan terms ..."
extern const char CMO_MSG_PREFUND_SET_ONCE_NAME[]; // "PREFUND/XPREFUND"
extern const char CMO_MSG_PREFUND_NEGATIVE[];     // "For deal %.200s loan %s negative PREFUND term "
extern const char CMO_MSG_PREFUND_TBA[];          // "PREFUND/XPREFUND keyword not allowed for TBA ..."
extern const char CMO_MSG_PREFUND_REPEATED[];     // "PREFUND/XPREFUND keyword repeated for loan %s"
extern const char CMO_MSG_PREFUND_REDEFINED[];    // "PREFUND term redefinition not allowed. ..."
extern const char CMO_MSG_PREFUND_REMTERM[];      // "For loan %s remterm must be equal to bv_remterm "
extern const char CMO_MSG_PREFUND_AGE[];          // "For loan %s age_since_issue must be equal to ..."
extern const char CMO_MSG_PREFUND_RESET[];        // "For loan %s ARM reset earlier than ..."
extern const char CMO_MSG_PREFUND_PAYRESET[];     // "For loan %s ARM paym reset earlier than ..."
extern const char CMO_MSG_PREFUND_AMORT_TOO_LONG[]; // "For deal %.200s loan %s PREFUND %d months ..."

// What applying the prefund shift adds to the loan's ages: the prefund months still to run less
// the prefund months of its servicing record (each counted only when positive).
int32_t cm_prefund_age_shift(const pool *pip);

// max(0, total - max(0, age since issue)).
int32_t cm_pi_prefund_nmos_pre_exist(const cmo *deal, const pool *pip, int32_t total);

// The prefund of a line: with `read` set the term after PREFUND (from_now 0) or XPREFUND
// (from_now 1) with its optional STAGE word and AT [NET] rate; without, the months the servicing
// record holds. `level` grades the set-once check of the pool's prefund months.
void cm_pars_prefund(cmop deal, pool *pip, int from_now, int read, int32_t level);

// Applies (direction 0) or removes (1) the prefund shift of the loan's terms, ages and ARM
// reset counters; unset fields count as 0 and are stored as 0.
void cm_adjust_pi_for_prefund(cmop deal, pool *pip, int direction);

// The end of a line of a prefunding loan: resets, months without amortisation and the
// yield-maintenance schedule moved to the purchase, the consistency checks, then the shift
// applied (every loan); a prefunding loan's per-month amortisation vector is then lengthened.
void cm_pars_finalize_prefund(cmop deal, pool *pip, int already_shifted);

// Lengthens the per-month amortisation vector of a prefunding loan (the servicing record's) by d,
// the prefund months still to run beyond pi_wala, when d > 0: d leading interest-only entries
// (9999999), then the old entries. A vector taken past 1200 months is fatal.
void cm_expand_amort_mix_sched_for_prefund(cmop deal, pool *pip, cmpiserv *serv);
