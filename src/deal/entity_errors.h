// The small reporters that engine code calls instead of cm_errdie for the common faults: a bad
// tranche, block, class, schedule, argument-section, index or group number, a currency used
// without a deal currency. Also the bracket of graded checks
// (BEGIN_ERROR_CHECKING ... END_ERROR_CHECKING), which marks the calling thread as reporting a
// check while it raises.
#pragma once

#include <cstdint>

#include "deal/deal.h"

// ---- The graded-check bracket ----

// What cm_begin_error_checking changed, for cm_end_error_checking to put back.
struct cmo_errchk_saved {
  cmoerrp err;   // the calling thread's error record
  cmoenv *env;   // the calling thread's environment, or NULL when the deal has none
  uint8_t flag;  // the environment's checking flag before
};

// BEGIN_ERROR_CHECKING: raises the current error record's nesting count by 1 and sets the current
// environment's checking flag (the calling worker's when threads are active, else the deal's).
cmo_errchk_saved cm_begin_error_checking(cmop deal);
// END_ERROR_CHECKING: puts the checking flag back and lowers the nesting count by 1. The count
// never goes below 0: an error that lands in an entry point has cleared it already.
void cm_end_error_checking(const cmo_errchk_saved &saved);

// The bracket for the length of a scope, closed also when an error jumps out of it.
class cmo_error_checking_scope {
 public:
  explicit cmo_error_checking_scope(cmop deal) : saved_(cm_begin_error_checking(deal)) {}
  ~cmo_error_checking_scope() { cm_end_error_checking(saved_); }
  cmo_error_checking_scope(const cmo_error_checking_scope &) = delete;
  cmo_error_checking_scope &operator=(const cmo_error_checking_scope &) = delete;

 private:
  cmo_errchk_saved saved_;
};

// ---- Entity wrappers ----
//
// Each writes its message with the number into the current message buffer. With a negative
// error-check level it returns 0 at once and raises nothing (the message stays in the buffer);
// otherwise it raises the message as a fatal error inside the graded-check bracket. Returns 0 when
// the error is taken by the deal's error trap. With a NULL deal the error is the fatal stop.

// "Bad tranche# %d "
int cm_tranche_errdieno(cmop deal, int32_t number);
// "Bad block# %d ", or for the payment-rule argument codes 9601..9633 "Bad use of %s keyword in
// a payment rule." with the keyword of that code.
int cm_block_errdieno(cmop deal, int32_t number);
// "Bad class# %d "
int cm_class_errdieno(cmop deal, int32_t number);
// "Bad schedule # %d.", and when the number exceeds the schedules parsed from the deal file
// "  Exceeds number of schedules parsed from CDI (%d)." with their count.
int cm_sched_errdieno(cmop deal, int32_t number);
// "Bad arg sect# %d " (payment-rule argument section)
int cm_argsect_errdieno(cmop deal, int32_t number);
// "Bad index# %d " (interest-rate index)
int cm_index_errdieno(cmop deal, int32_t number);
// "can't find GROUP# %d " (collateral group)
int cm_group_errdieno(cmop deal, int32_t number);

// ---- Other reporters ----

// Raises "Deal %.200s referenced a currency without specifying a DEAL_CURRENCY" with the deal
// name as a fatal error.
int cm_deal_currency_errdie(cmop deal);
