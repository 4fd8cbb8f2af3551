// Interest of an amount (see payment/interest/amount_interest.h).
#include "payment/interest/amount_interest.h"

// With amount 100000, rate 6, 30 days and a denominator of 360, the result is 500.
double cmo_calc_interest(cmop deal, double rate, const daycount *dc, int32_t use_forced,
                         double amount, int32_t days, int32_t end, int32_t period) {
  // The pointer is only borrowed; the deal keeps ownership.
  const daycount *forced = use_forced ? deal->conv.forced_dc.get() : nullptr;
  return amount * rate * 0.01 * days / cmo_daycount_denom(deal, dc, forced, period, end, days);
}
