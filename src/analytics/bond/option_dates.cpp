// Yields and prices to the call and put dates of a bond: each option date in turn becomes the
// maturity and its option price the redemption amount (an option date between coupon dates
// ends an odd last period), the flows are built and valued, and the risk measures to that date
// follow; the record's terms are put back after every option and at the end.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/coupon_schedule.h"
#include "util/restore_on_exit.h"

namespace {

struct option_outputs {
  double *interest, *values, *highest, *lowest, *durn, *convx, *wal;
};

// Either a yield from the price (`input`) or a price from the yield.
struct valuation {
  bool solve_yield;
  double input;
  double value(bd *b) const {
    if (solve_yield) return b->bd_n_pik > 0 ? bpik__yield(b, input) : bond__yield(b, input);
    return b->bd_n_pik > 0 ? bpik__price(b, input) : bond__price(b, input);
  }
};

bool valid_value(double v) { return v != BD_NONE && std::fabs(v) >= 1e-9; }

void zero_at(double *v, int32_t i) {
  if (v) v[i] = 0.0;
}

// The record's sinking fund, put back after each option.
class sink_copy {
public:
  explicit sink_copy(bd *b) : b_(b), n_(b->bd_n_sink) {
    if (n_ > 0 && b->bd_sink_amounts) amounts_.assign(b->bd_sink_amounts, b->bd_sink_amounts + n_);
  }
  ~sink_copy() { put_back(); }
  sink_copy(const sink_copy &) = delete;
  sink_copy &operator=(const sink_copy &) = delete;
  bool present() const { return !amounts_.empty(); }
  void put_back() {
    b_->bd_n_sink = n_;
    std::copy(amounts_.begin(), amounts_.end(), b_->bd_sink_amounts);
  }

private:
  bd *b_;
  int32_t n_;
  std::vector<double> amounts_;
};

// Makes the option date the maturity; returns the days of the odd last period it makes (0 on a
// coupon date).
int32_t mature_on(bd *b, bd_date option, bd_date next_coupon) {
  const bool on_schedule = is_date_a_paydate(b, option.m, option.d, option.y) != 0;
  const bool early = bd_before(option, bd_maturity(b).get());
  bd_maturity(b).set(option);
  if (on_schedule || !early) return 0;
  bd_restore_date keep_first(bd_first_coupon(b));
  bd_last_regular(b).set({});
  // A date on the schedule from which the odd period's start is walked.
  bd_first_coupon(b).set({next_coupon.m, next_coupon.d, bd_settle(b).get().y - 1});
  return bd_odd_last_date(b);
}

// The interest paid on the option date: the last flow less its principal part.
double interest_of_last_flow(const bd *b) {
  const int32_t last = b->bd_n_flows - 1;
  double principal = b->bd_redemption == BD_ALL_OUTSTANDING ? b->bd_face : b->bd_redemption;
  if (b->bd_principal) principal = b->bd_principal[last];
  else if (b->bd_balance && b->bd_redemption == BD_ALL_OUTSTANDING) principal = b->bd_balance[last];
  return b->bd_flows[last] - principal;
}

void one_option(bd *b, const valuation &how, int32_t i, const int32_t *dates, const double *prices,
                const option_outputs &out, bd_date next_coupon, sink_copy &sink) {
  const bd_date settle = bd_settle(b).get(), option = bd_from_serial(dates[i]);
  if (!bd_valid(option) || bd_on_or_before(option, settle) || bd_after(option, bd_maturity(b).get())) return;
  const int32_t odd_days = mature_on(b, option, next_coupon);
  if (sink.present()) {
    b->bd_n_sink = std::min(n_coups(b), b->bd_capacity);
    if (b->bd_n_sink > 0) b->bd_sink_amounts[b->bd_n_sink - 1] = prices[i];
  }
  const double v = how.value(b);
  out.values[i] = v;
  const bool valid = valid_value(v);
  if (out.interest && valid && b->bd_n_flows > 0 && (odd_days > 0 || b->bd_calc_type != 0))
    out.interest[i] = interest_of_last_flow(b);
  b->bd_recalc = 0;
  const double y = how.solve_yield ? v : how.input;
  if (valid || !how.solve_yield) {
    if (out.durn) out.durn[i] = bond__durn(b, 1, y);
    if (out.convx) out.convx[i] = bond__convx(b, 0, 1, y);
    if (out.wal) out.wal[i] = bond__wal(b);
  }
  sink.put_back();
}

void extremes(const double *values, int32_t n, double to_maturity, const option_outputs &out) {
  double hi = -999999.0, lo = 999999.0;
  auto take = [&](double v) {
    if (!valid_value(v)) return;
    hi = std::max(hi, v), lo = std::min(lo, v);
  };
  for (int32_t i = 0; i < n; ++i) take(values[i]);
  take(to_maturity);
  if (out.highest) *out.highest = hi;
  if (out.lowest) *out.lowest = lo;
}

double to_option_dates(bd *b, const valuation &how, int32_t n, const int32_t *dates,
                       const double *prices, const option_outputs &out) {
  if (n < 1 || !dates || !prices || !out.values) return BD_NONE;
  bd_date next_coupon = bd_maturity(b).get();
  if (bd_next_coupon(b, next_coupon) < 1) return BD_NONE;
  cm_restore_on_exit<int32_t> keep_recalc(b->bd_recalc);
  {
    cm_restore_on_exit<double> keep_redemption(b->bd_redemption);
    bd_restore_date keep_maturity(bd_maturity(b)), keep_last(bd_last_regular(b)), keep_first(bd_first_coupon(b));
    sink_copy sink(b);
    for (int32_t i = 0; i < n; ++i) {
      b->bd_recalc = 1;
      for (double *v : {out.interest, out.values, out.durn, out.convx, out.wal}) zero_at(v, i);
      b->bd_redemption = prices[i];
      bd_maturity(b).set(keep_maturity.saved());
      bd_last_regular(b).set(keep_last.saved());
      one_option(b, how, i, dates, prices, out, next_coupon, sink);
    }
  }
  b->bd_recalc = 1;
  const double to_maturity = how.value(b);
  extremes(out.values, n, to_maturity, out);
  return to_maturity;
}

} // namespace

extern "C" double bond__yield_to_opt(bd *b, double price, int32_t n, const int32_t *dates,
                                     const double *prices, double *interest, double *yields,
                                     double *highest, double *lowest, double *durn, double *convx,
                                     double *wal) {
  return to_option_dates(b, {true, price}, n, dates, prices, {interest, yields, highest, lowest, durn, convx, wal});
}

extern "C" double bond__price_to_opt(bd *b, double yield, int32_t n, const int32_t *dates,
                                     const double *prices, double *interest, double *out_prices,
                                     double *highest, double *lowest, double *durn, double *convx,
                                     double *wal) {
  return to_option_dates(b, {false, yield}, n, dates, prices,
                         {interest, out_prices, highest, lowest, durn, convx, wal});
}
