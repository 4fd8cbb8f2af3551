// One period's steps of a cash-flow run.
//
// cm_pay_1_period pays one period of a deal: it takes the period's collateral cash from the
// ground group, pays interest and principal through the deal's payment rules (the main section
// in payment months, the non-payment-month section otherwise, then the last section), applies
// the shortfalls of the class trees, posts every tranche's period record and calls the caller's
// per-period information callback at its three phases. Its result tells the period loop whether
// the run ends after this period.
//
// The deal's expenses, credit enhancements, fees, holdbacks, optional and special redemptions,
// the payback of what the deal owes its principal holdback account, triggers, block stages, loss
// writedowns, shortfalls, hedges, deal resets, present-value classes and the exchange check run
// at their points of the period. Purchase cash that a replacement list held back returns to the
// deal's cash at the end of the next payment month. The services not built yet are refused by
// name ("<service> is not supported yet"): a deal whose credit enhancements cover collateral
// groups, or that has promissory-note groups, stops at the start of its run.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_PAY_1_PERIOD_ILLEGAL_CURPER[]; // "CM_PAY_1_PERIOD: Illegal CURPER"
extern const char CMO_MSG_MAX_COLLAT_CF_LENGTH[]; // "INTERNAL ERROR: max anticipated ..."
extern const char CMO_MSG_INFO_1PERIOD_UNKNOWN[]; // "CM_PAY_1_PERIOD: User's ocmo_info_1period_fcn ..."

// The phases of the per-period information callback, with their bits in the handle's
// ocmo_info_1period_flag.
enum : int32_t {
  OCMOINFO_1PER_WHEN_END = 1,          // the period's end (its result may stop the run)
  OCMOINFO_1PER_WHEN_BEFORE_RULES = 2, // before the collection of the period's cash
  OCMOINFO_1PER_WHEN_COLLECTED = 4,    // after the collection and the redemptions before rules
};

// The first period service the deal declares that is not built yet, refused by name; true when
// the deal declares none of them. What a deal declares is fixed for its run, so the period loop
// asks once, before the run's first period.
bool cm_period_services_built(cmop deal);

// Pays the deal's current period; 1 when the run ends after it, 0 when it goes on.
int32_t cm_pay_1_period(cmop deal);
