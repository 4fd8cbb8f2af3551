// Whether an optional redemption is exercised in the current period: the exercise decision with
// the handle's switches and the caller's callback, the per-period entry that executes it, and the
// caller's requested exercise (to-do) dates of termination redemptions.
#pragma once

#include <cstdint>

#include "deal/items/optredeem.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_OPTR_NOT_PAYDATE[];      // "BEFORE_PAYRULES optional redemption ..."
extern const char CMO_MSG_OPTR_NOT_ALL_BLOCKS[];   // "... not a payment date for all blocks ..."

// In the regular phase (`before` 0) a BEFORE_PAYRULES whole-deal redemption executed today only
// has its tranches paid; otherwise the redemption is executed when the decision says so. Nonzero
// ends the period's payments.
int32_t cm_maybe_execute_optredeem(cmop deal, optrp o, int32_t before);

// 1 to exercise the redemption now, in the phase given.
int32_t cm_optredeem_condition(cmop deal, optrp o, int32_t before);

// The first date the caller may request for a termination redemption in period p (0 for other
// redemptions).
int32_t cm_optr_first_todo_date(cmop deal, optrp o, int32_t period);
// Sets the requested exercise date; a non-zero date before the first to-do date of the period
// being paid is refused (0). 1 when accepted.
int32_t cm_set_optr_todo_date(cmop deal, optrp o, int32_t date);
// At a period's start: the first requested date that falls in this period becomes the due
// exercise; requested dates of periods passed, and of redemptions that are no terminations, are
// cleared.
void cm_handle_possible_optr_todo_date(cmop deal);

// A termination redemption: AS_TERMINATION, or SUBTYPE TERMINATE.
bool cm_optr_is_termination(const cmo_optredeem *o);
