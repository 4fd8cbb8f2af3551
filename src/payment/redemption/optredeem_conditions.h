// The conditions of an optional redemption in the current period: the balance of a tranche the
// tests read, the payment-month restriction, the condition test with its date, balance-fraction,
// custom and formula conditions combined by ANY or ALL.
#pragma once

#include <cstdint>
#include <memory>

#include "deal/items/optredeem.h"
#include "deal/items/optredeem_targets.h"
#include "deal/record/deal.h"

// What a condition test in report mode fills: the status (0 a WHEN_EXPR is present, 1 the
// conditions are not met, 2 met) and the ratios of the current values to those at issue (0 when
// the latter is below 1e-9); the CUSTOM_FRAC value is pointed at, allocated on first use.
struct cmo_optr_report {
  int32_t status = 0;
  double deal_frac = 0.0;
  double supported_deal_frac = 0.0;
  double coll_frac = 0.0;
  double tranche_frac = 0.0;
  double group_frac = 0.0;
  std::unique_ptr<double> custom_frac;
};

// The tranche's balance over its block links times their principal shares, or the plain sum of
// the balances when no link gives a share above 1e-5; a notional block counts unless the tranche
// is partly notional.
double cm_calc_trbal(cmop deal, tranche *t);

// 1 when the period qualifies under PAYMONTH_ONLY: a payment-rule period (1), or a period in
// which some block of the tranche pays (1000 + tranche number).
int32_t cm_optredeem_test_paymonth_only(cmop deal, optrp o);

// 1 when the redemption's conditions hold in the current period; `triggered` gets the combined
// state (-1 undecided in report mode, else 0 or 1). With a report record the formulas are not
// evaluated and the test runs through every condition.
int32_t cm_optredeem_can_redeem(cmop deal, optrp o, cmo_optr_report *report, int32_t *triggered);
