// The arithmetic of a horizon return: the cash a position receives up to a horizon, reinvested
// month by month to it, the payments of the holding period that arrive after it discounted back,
// and the price change, split into interest, principal, reinvestment and price components.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The mark of a return that cannot be computed (every component and the total).
constexpr double kNoReturn = 8888888.0;

// The four components of a return, in the unit of its mode.
struct total_return_parts {
  double interest = kNoReturn;
  double principal = kNoReturn;
  double reinvest = kNoReturn;
  double price = kNoReturn;
};

// The streams and prices of one holding period. Vectors are indexed by period 1..n; the rate
// vector by 1..nrates (entry k for period k, the last for every later period).
struct total_return_inputs {
  int32_t months;        // whole months from the first payment after settlement to the first after the horizon
  int32_t settle_date;   // yyyymmdd
  int32_t horizon_date;  // yyyymmdd
  const int32_t *pay_dates;
  double p0, p1;         // price at settlement and at the horizon
  int32_t n;
  const double *interest;
  const double *principal;
  int32_t nrates;
  const double *rates;   // percent
  double spread;         // percent, added to every rate
  int32_t mode;          // OCMOTOTRET_ANNUAL, _HORIZON, _BEY or _DOLLARS
};

// The total return in the inputs' mode; the components go to `parts`. A return that cannot be
// computed is kNoReturn in the total and every component.
double calc_total_return(cmop deal, const total_return_inputs &in, total_return_parts &parts);

// A holding-period return h over m months of 30 days as an annual yield with semiannual
// compounding, in percent: 200 x ((1 + h)^(6/m) - 1), the sign of 1 + h kept; -200 when 1 + h is 0.
double calc_bey(double h, double m);
