// The tax present value of a tranche: at each period, its later cash flows discounted at the
// tranche's issue yield (semi-annual, taken monthly), the first period shortened to the days
// from settlement to the first payment.
#pragma once

#include <cstdint>

// A periodic rate compounded m times a year as one compounded k times: b^(m/k) - 1 with
// b = 1 + rate, carrying the sign of b (b < 0: -(-b)^(m/k) - 1); -1 for b = 0, 0 for k = 0.
double cm_yield_convert(double rate, int32_t m, int32_t k);

// pv[t] for t = n down to 0 from cf[t + 1] (cf and pv have n + 1 entries): pv[n] = 0 and
// pv[t] = d (pv[t + 1] + cf[t + 1]), d the monthly discount factor of the semi-annual issue
// yield (percent); at t = 0, d is raised to the power `first_fraction` (30/360 days from the
// tranche's period-0 date to its period-1 date over 30). Stops at a value above 1e20. Leaves
// pv as it was when the monthly growth factor is within 1e-9 of 0.
void cm_tax_present_values(double issue_yield, double first_fraction, int32_t n, const double *cf,
                           double *pv);
