// Cash collateral of the groups: the CASH pool that stands for a group's cash, and the check
// that makes the missing ones of whole-loan CDO and CLN deals and refuses a group with two.
#pragma once

#include "deal/items/group_record.h"
#include "deal/record/deal.h"

// Message text: "%s couldn't have two CASH collateral elements (loan %s and loan %s)".
extern const char CMO_MSG_TWO_CASH_ELEMENTS[];

// Appends a CASH pool for the group to the deal's pool list and gives the group a new cash
// record holding it; returns the pool (NULL when the allocation fails and the context returns).
// The pool is named CASH for group 0, else CASH_<full name> or, without a name, CASH_<number>,
// cut to 20 characters.
pool *cm_make_cash_pip(cmop deal, group *g);

// For every ground group in number order: a whole-loan deal whose primary asset type is CDO or
// CLN gives a group without cash its CASH pool; a group holding two cash pools is fatal.
void cm_validate_cash_collat(cmop deal);
