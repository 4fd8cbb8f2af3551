// The expense records of an update file: each expense's unpaid amount as of the update month.
#pragma once

#include "api/writer/cdu_write_state.h"

// Message text of a seam.
extern const char CMO_MSG_WCDU_REPORTED_PAID[];

// True when an expense of the deal has a reported paid amount (ABS summary item 184 of its
// tranche) to write; those records are not written yet.
bool cm_wcdu_expenses_have_reported_paid(cmop deal);

// Writes " EXPENSE "name" UNPAID_AMT a" for each expense whose unpaid amount is not negative, in
// declaration order, then the "!" line, and the "!" line that closes the (empty) reported paid
// amounts.
void cm_wcdu_write_expenses(cdu_write_state &w);
