// What the accrual and adjustment pay actions note on their PAY record around a booking: the
// source balance of the record's waterfall-report action before it, and the amount booked in
// the record's variables and report action after it.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Before the booking: the period's source balance of the record's report action is the largest
// from-amount seen in the period.
void cm_note_wtr_source(cmop deal, const prp *clause);

// After the booking: the amount goes into the record's variables (when it names one) and is
// added to the period's amount of its report action.
void cm_record_pay_amount(cmop deal, const prp *clause, double amount);
