// Money-market equivalent yields: the flows are carried forward to the last flow at the
// coupon-period rate (compounded, or simple), then brought back to settlement at a simple
// money-market rate over the days to maturity, or period by period at the simple coupon rate.
#include <cmath>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/pricing_support.h"
#include "util/coupon_dates.h"
#include "util/daycount.h"
#include "util/restore_on_exit.h"

namespace {

constexpr int32_t kCompoundForward = 0, kSimpleForward = 1, kSimplePerPeriod = 2;

int32_t yield_basis_of(const bd *b) { return b->bd_yield_basis < 0 ? b->bd_basis : b->bd_yield_basis; }

// The fraction of the settlement year from settlement to maturity (or to the first business
// day on or after it when flows pay on business days).
double year_fraction_to_maturity(bd *b) {
  const int32_t basis = yield_basis_of(b);
  const bd_date settle = bd_settle(b).get();
  bd_date end = bd_maturity(b).get();
  if (b->bd_pay_bday)
    end = bd_from_serial(date_of_next_bday(end.m, end.d, end.y, b->bd_n_holidays, b->bd_holidays, 0));
  return static_cast<double>(bd_days(settle, end, basis)) / orvex_daysyr(settle.y, basis);
}

bool divide(double &v, double divisor) {
  if (std::fabs(divisor) < 1e-9) return false;
  v /= divisor;
  return true;
}

double carried_forward(const bd *b, int32_t method, double r) {
  const int32_t n = b->bd_n_flows;
  const double g = 1.0 + r, last = b->bd_times[n - 1];
  double v = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const double t = last - b->bd_times[i];
    const double growth = method == kCompoundForward ? (g == 0.0 ? 0.0 : bd_signed_power(g, t)) : 1.0 + t * r;
    v += growth * b->bd_flows[i];
  }
  return v;
}

double mmeq_value(void *ctx, double y) { return mmeq__pvcalc(static_cast<bd *>(ctx), y); }

} // namespace

extern "C" double mmeq__pvcalc(bd *b, double y) {
  const int32_t method = b->bd_days_to_next, n = b->bd_n_flows;
  const double r = y / (100.0 * (b->bd_freq == 0 ? 1 : b->bd_freq));
  double v = 0.0;
  if (n >= 1 && (method == kCompoundForward || method == kSimpleForward)) {
    v = carried_forward(b, method, r);
    if (!divide(v, 1.0 + year_fraction_to_maturity(b) * y / 100.0)) return BD_NONE;
  } else if (n >= 1 && method == kSimplePerPeriod) {
    v = carried_forward(b, method, r);
    for (int32_t i = n - 1; i >= 0; --i) {
      const double step = i == 0 ? b->bd_times[0] : b->bd_times[i] - b->bd_times[i - 1];
      if (!divide(v, 1.0 + step * r)) return BD_NONE;
    }
  }
  return b->bd_clean == 0 ? v : v - bd_quoted_accrued(b);
}

extern "C" double bond__mmeqyld(bd *b, double price, int32_t method, int32_t basis) {
  cm_restore_on_exit<int32_t> keep_basis(b->bd_yield_basis);
  bond__yield(b, price); // builds the flows and the accrued interest
  cm_restore_on_exit<int32_t> keep_clean(b->bd_clean);
  b->bd_yield_basis = basis;
  b->bd_days_to_next = method;
  if (method >= kCompoundForward && method <= kSimplePerPeriod) {
    cm_restore_on_exit<int32_t> keep_times(b->bd_time_by_days);
    b->bd_time_by_days = 1;
    bond__timewt(b);
  }
  return bd_solve_yield(b, mmeq_value, price, false);
}
