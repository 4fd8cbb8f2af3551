// The xDRF_ADDLX pay action: an inserted record that runs the pay rules of an item the caller
// added after parsing (payment/forecasts/added_items.h), from the period of the forecast entry
// that gave the item its schedule or payments.
#pragma once

#include "deal/items/added_entities.h"
#include "deal/items/payrules.h"
#include "deal/items/rule_args.h"
#include "deal/record/deal.h"

// xDRF_ADDLX: an added tranche's rules run after the entry's period, an added expense's from it
// on; nothing runs while the rule has almost nothing to pay or the item has no forecast entry.
void cm_drf_addlx_pay(cmop deal, const prp *clause);

// The class payment `amount` limited by the balance schedule of the added tranche that the
// DRF_SCHED argument refers to: what keeps the tranche's block at or above its scheduled
// balance of the period (0 before the schedule's first period, the last entry past its end).
// Without a bound schedule the amount is returned as it is.
double cm_limit_to_drf_sched(cmop deal, const prp *clause, const prap *drf_sched, double amount);

// Runs the item's first rule with its PAY records reported under the calling record's
// waterfall-report record.
void cm_exec_addlx_payrules(cmop deal, const cmo_addlx *item, const prp *clause);
