// The fixed argument forms by rule type, as the explicit-form entry dispatches to them. Each
// reads the rule's whole parenthesised argument list and returns 1, or returns 0, consuming
// nothing, when the rule's subtype has no fixed form.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

int pra_from_form(cmop deal, payrule *block, prp *rule);
int pra_subject_form(cmop deal, payrule *block, prp *rule);
int pra_action_form(cmop deal, payrule *block, prp *rule);
// The PAY forms of blocks, classes and amounts; the forms of deals, collateral and hedges.
int pra_pay_form(cmop deal, payrule *block, prp *rule);
int pra_pay_outside_form(cmop deal, payrule *block, prp *rule);

// "REINV_END_DATE required for deals with TBA loans "
extern const char CMO_MSG_TBA_NEEDS_REINV_END[];
// After the amendments in force are applied: a deal that buys TBA loans of its reinvestment
// collateral still without a reinvestment end date fails with the message above.
void cm_check_tba_reinv_end_date(cmop deal);
