// The SERVFEE pay action: a collateral group's servicing fee paid out of the rule's source.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// SERVFEE: the whole amount the rule may pay is offered to the group named by the first argument
// ("can't find GROUP# %d " when it has no record); what the source gives is the servicing fee paid
// of that group and of every other group that contains it, and goes to the record's variables and
// waterfall-report action.
void servfee_pay(cmop deal, const prp *clause);
