// The BALANCE clause of an IRR record: the IRR balance, and the schedule of balances by update
// date that may follow it.
//
//     BALANCE 5000000 BALANCE ASOF_CDU 20240301 4800000 BALANCE ASOF_CDU 20240401 EFFECT 20240425 4600000
//     BALANCE ASOF_CDU 20240301 4800000
#pragma once

#include "deal/record/deal.h"

struct cmo_irr;

// Reads what follows the word BALANCE: the schedule the IRR has is freed first; a number
// (unless ASOF_CDU comes first) becomes the balance and the current balance; then, after
// ASOF_CDU, the schedule entries: an update date on the first of a month, later than the one
// before ("ASOF_CDU date must have dd = 01", "ASOF_CDU date must increase", fatal), an optional
// EFFECT date, and the balance. Another entry follows the words BALANCE ASOF_CDU; a BALANCE
// after the number must be followed by ASOF_CDU. Every word is a whole word.
void cm_pars_irr_balance(cmop deal, cmo_irr *irr);
