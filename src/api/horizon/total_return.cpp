// The horizon-return arithmetic: phase 1 reinvests what is received up to the horizon, phase 2
// discounts the holding period's later payments back to it, and the mode turns the sums into
// money amounts or returns.
#include "api/horizon/total_return.h"

#include <algorithm>
#include <cmath>

#include "api/ocmo_horizon.h"
#include "payment/interest/amount_interest.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

namespace {

// 9999999.0 and 8888888.0 are the not-computable marks of a price.
bool price_marked(double p) { return p == 9999999.0 || p == kNoReturn; }

bool computable(const total_return_inputs &in) {
  return in.months >= 0 && in.n >= 1 && in.nrates >= 1 && in.p0 >= 0.01 && in.pay_dates &&
         !price_marked(in.p0) && !price_marked(in.p1) && in.interest && in.principal && in.rates;
}

// The rate of period j in percent.
double rate_of(const total_return_inputs &in, int32_t j) {
  return in.rates[std::clamp(j, 1, in.nrates)] + in.spread;
}

// 30/360 days from `earlier` to `later`.
int32_t days_30360(int32_t later, int32_t earlier) {
  return cm_daycount(nullptr, nullptr, 0, later, earlier);
}

struct sums {
  double interest = 0.0, principal = 0.0, cash = 0.0, value = 0.0;
  int32_t last_received = 0;
};

// The value at the horizon of period i's payment, reinvested month by month from its payment
// date (30 days a step, at a rate floored at 0) and for the odd days left to the horizon.
double reinvested_to_horizon(cmop deal, const total_return_inputs &in, int32_t i, double f) {
  double rate = std::max(rate_of(in, i == 1 ? 1 : i - 1), 0.0);
  int32_t date = in.pay_dates[i];
  for (int32_t k = i + 1; k <= in.months; ++k) {
    const int32_t next = addmo_yyyymmdd(date, 1);
    if (next > in.horizon_date) break;
    rate = std::max(rate_of(in, k - 1), 0.0);
    f += cmo_calc_interest(deal, rate, nullptr, 0, f, 30, next, 0);
    date = next;
  }
  if (date < in.horizon_date) {
    const int32_t days = days_30360(in.horizon_date, date);
    f += cmo_calc_interest(deal, rate, nullptr, 0, f, days, in.horizon_date, 0);
  }
  return f;
}

void received_by_horizon(cmop deal, const total_return_inputs &in, sums &s) {
  for (int32_t i = 1; i <= in.months && i <= in.n; ++i) {
    if (in.pay_dates[i] > in.horizon_date) break;
    const double cash = in.interest[i] + in.principal[i];
    s.interest += in.interest[i];
    s.principal += in.principal[i];
    s.cash += cash;
    s.last_received = i;
    s.value += reinvested_to_horizon(deal, in, i, cash);
  }
}

// Payments of the holding period that the payment delay puts after the horizon, discounted to
// it period by period (no floor on these rates).
void paid_after_horizon(cmop deal, const total_return_inputs &in, sums &s) {
  double discount = 1.0;
  int32_t date = in.horizon_date;
  for (int32_t i = s.last_received + 1; i <= in.months && i <= in.n; ++i) {
    const double t = cmo_frac_till_next(deal, date, in.pay_dates[i], nullptr, nullptr);
    discount *= 1.0 + rate_of(in, std::max(i - 1, 1)) * 0.01 * t;
    const double interest = in.interest[i] / discount, principal = in.principal[i] / discount;
    s.interest += interest;
    s.principal += principal;
    s.cash += interest + principal;
    s.value += interest + principal;
    date = in.pay_dates[i];
  }
}

double not_computable(total_return_parts &parts) {
  parts = total_return_parts{};
  return kNoReturn;
}

} // namespace

double calc_bey(double h, double m) {
  const double b = 1.0 + h;
  if (b == 0.0) return -200.0;
  const double sign = b < 0.0 ? -1.0 : 1.0;
  return 200.0 * (sign * std::pow(std::fabs(b), 6.0 / m) - 1.0);
}

double calc_total_return(cmop deal, const total_return_inputs &in, total_return_parts &parts) {
  if (!computable(in)) return not_computable(parts);
  sums s;
  if (in.months > 0) received_by_horizon(deal, in, s);
  paid_after_horizon(deal, in, s);
  parts = {s.interest, s.principal, s.value - s.cash, in.p1 - in.p0};
  if (in.mode == OCMOTOTRET_DOLLARS) return s.value + parts.price;
  for (double *x : {&parts.interest, &parts.principal, &parts.reinvest, &parts.price}) *x /= in.p0;
  if (in.mode == OCMOTOTRET_HORIZON) {
    for (double *x : {&parts.interest, &parts.principal, &parts.reinvest, &parts.price}) *x *= 100.0;
    return parts.interest + parts.principal + parts.reinvest + parts.price;
  }
  // An annual or bond-equivalent figure needs a holding period: a horizon on the settlement
  // date has no days to annualise over.
  const int32_t days = days_30360(in.horizon_date, in.settle_date);
  if (days <= 0) return not_computable(parts);
  if (in.mode == OCMOTOTRET_BEY) {
    const double h = parts.interest + parts.principal + parts.reinvest + parts.price;
    for (double *x : {&parts.interest, &parts.principal, &parts.reinvest, &parts.price})
      *x = calc_bey(*x, days / 30.0);
    return calc_bey(h, days / 30.0);
  }
  const double scale = 100.0 * 360.0 / days;
  for (double *x : {&parts.interest, &parts.principal, &parts.reinvest, &parts.price}) *x *= scale;
  return parts.interest + parts.principal + parts.reinvest + parts.price;
}
