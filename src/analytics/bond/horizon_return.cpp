// Horizon returns: a bond bought at a price on the settlement date and sold on the horizon
// date at a horizon yield or price. The flows up to the horizon are kept, the sale proceeds
// become the last of them, every flow is reinvested at the record's reinvestment rates to the
// horizon, and the growth of the amount invested is annualised.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/coupon_schedule.h"
#include "analytics/bond/pricing_support.h"
#include "util/bond_calc.h"
#include "util/daycount.h"
#include "util/restore_on_exit.h"

namespace {

int32_t frequency_of(const bd *b) { return b->bd_freq == 0 ? 1 : b->bd_freq; }

bd_date horizon_of(bd *b) { return {b->bd_horizon_month, b->bd_horizon_day, b->bd_horizon_year}; }

int32_t build(bd *b) { return b->bd_n_pik > 0 ? bpik__calcflows(b) : bond__calcflows(b); }

// The reinvestment rate per period of flow i: the last given rate holds on, none is 0.
double reinvest_rate(const bd *b, int32_t i) {
  if (b->bd_n_reinvest < 1 || !b->bd_reinvest_rates) return 0.0;
  return b->bd_reinvest_rates[std::min(i, b->bd_n_reinvest - 1)] / 100.0 / frequency_of(b);
}

// A per-period vector of the record moved to start `drop` entries later, put back on exit.
class shifted_vector {
public:
  shifted_vector(double *v, int32_t &count, int32_t drop, bool single_when_short)
      : v_(v), count_(count), saved_count_(count), saved_(v, v + count) {
    const int32_t n = saved_count_, left = n - drop;
    if (single_when_short && left < 2) {
      v_[0] = saved_[n - 1], count_ = 1;
      return;
    }
    for (int32_t k = 0; k < n; ++k) v_[k] = k + drop < n ? saved_[k + drop] : single_when_short ? saved_[n - 1] : 0.0;
    if (single_when_short) count_ = left;
  }
  ~shifted_vector() {
    std::copy(saved_.begin(), saved_.end(), v_);
    count_ = saved_count_;
  }
  shifted_vector(const shifted_vector &) = delete;
  shifted_vector &operator=(const shifted_vector &) = delete;
  double dropped_sum(int32_t drop) const {
    double p = 0.0;
    for (int32_t k = 0; k < std::min(drop, saved_count_); ++k) p += saved_[k];
    return p;
  }

private:
  double *v_;
  int32_t &count_;
  int32_t saved_count_;
  std::vector<double> saved_;
};

struct horizon_sale {
  double value = BD_NONE; // the full proceeds of the sale at the horizon
  double phi = 0.0;       // the part of the coupon period elapsed at the horizon
  int32_t remaining = 0;  // the flows of the bond after the horizon
};

// Periods of the reset schedule elapsed between settlement and the horizon.
int32_t resets_elapsed(bd *b, int32_t coupons_elapsed, bd_date settle, bd_date horizon) {
  if (b->bd_reset_freq == 365) return bd_days(settle, horizon, b->bd_basis);
  if (b->bd_reset_freq < 1 || b->bd_reset_freq <= b->bd_freq) return coupons_elapsed;
  return coupons_elapsed * b->bd_reset_freq / b->bd_freq;
}

// The bond seen from the horizon, its per-period vectors started there.
horizon_sale sell_at_horizon(bd *b, double horizon_yield, double horizon_price, bool by_yield) {
  horizon_sale sale;
  const bd_date settle = bd_settle(b).get(), horizon = horizon_of(b);
  const int32_t n0 = n_coups(b);
  bd_restore_date keep_settle(bd_settle(b));
  cm_restore_on_exit<double> keep_face(b->bd_face);
  bd_settle(b).set(horizon);
  bd_date next = bd_maturity(b).get();
  const int32_t c = bd_next_coupon(b, next);
  sale.phi = days_from_prevcoup(b) /
             std_coup_length(b->bd_freq, b->bd_basis, horizon.m, horizon.d, horizon.y, next.m, next.d, next.y, 1);
  const bool stepped = b->bd_n_coupons > 1 || b->bd_n_index > 0 || b->bd_n_sink > 0;
  const int32_t coupons_elapsed = n0 - c, resets = stepped ? resets_elapsed(b, coupons_elapsed, settle, horizon) : 0;
  std::vector<std::unique_ptr<shifted_vector>> shifts;
  if (resets > 0) {
    if (b->bd_n_coupons > 1) shifts.push_back(std::make_unique<shifted_vector>(b->bd_coupons, b->bd_n_coupons, resets, true));
    if (b->bd_n_index > 1) shifts.push_back(std::make_unique<shifted_vector>(b->bd_index, b->bd_n_index, resets, true));
    if (b->bd_n_sink > 1 && b->bd_sink_amounts) {
      shifts.push_back(std::make_unique<shifted_vector>(b->bd_sink_amounts, b->bd_n_sink, coupons_elapsed, false));
      b->bd_face = 100.0 - shifts.back()->dropped_sum(coupons_elapsed);
    }
  }
  if (by_yield) {
    b->bd_clean = 0;
    const double full = bond__price(b, horizon_yield);
    if (full == BD_NONE) return sale;
    sale.value = full + b->bd_accrued - bd_quoted_accrued(b);
  } else {
    if (build(b)) return sale;
    sale.value = horizon_price + b->bd_accrued;
  }
  // Ex-dividend at the horizon: the seller still receives the coupon.
  if (b->bd_accrued < 0.0) sale.value += b->bd_coupons[0] / 100.0 / frequency_of(b) * b->bd_face;
  const bool odd = valid_odd_first(b) || valid_odd_last(b);
  const bool late_odd_last = b->bd_market == 19 && valid_odd_last(b) && bd_after(settle, bd_last_regular(b).get());
  if (!(odd && b->bd_odd_method == 1) || late_odd_last) sale.phi = 1.0 - b->bd_times[0];
  sale.remaining = b->bd_n_flows;
  return sale;
}

// Keeps the flows up to the horizon and makes the sale proceeds the last of them.
bool cut_at_horizon(bd *b, const horizon_sale &sale) {
  const int32_t k = b->bd_n_flows - sale.remaining;
  if (k < 0 || k >= b->bd_capacity) return false;
  if (sale.phi <= 0.0 && k >= 1) {
    b->bd_flows[k - 1] += sale.value;
    b->bd_n_flows = k;
  } else {
    b->bd_times[k] = k == 0 ? b->bd_times[0] - (1.0 - sale.phi) : b->bd_times[k - 1] + sale.phi;
    b->bd_flows[k] = sale.value;
    b->bd_n_flows = k + 1;
  }
  if (b->bd_pay_dates) b->bd_pay_dates[b->bd_n_flows - 1] = bd_serial(horizon_of(b));
  return true;
}

} // namespace

extern "C" double bond__horizcalc(bd *b, double invested) {
  const int32_t n = b->bd_n_flows, f = frequency_of(b), basis = b->bd_basis;
  if (n < 1) return 0.0;
  const bool by_dates = basis != b->bd_yield_basis && b->bd_yield_basis >= 1 && b->bd_pay_dates;
  const bd_date settle = bd_settle(b).get(), horizon = horizon_of(b), maturity = bd_maturity(b).get();
  bd_date previous = settle;
  double v = 0.0, r = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    r = reinvest_rate(b, i);
    double g;
    if (by_dates) {
      const bd_date paid = bd_from_serial(b->bd_pay_dates[i]);
      g = 1.0 + r * f * bd_days(previous, paid, basis) / orvex_daysyr(previous.y, basis);
      previous = paid;
    } else {
      g = 1.0 + r * (b->bd_times[i] - (i == 0 ? 0.0 : b->bd_times[i - 1]));
    }
    v = v * g + b->bd_flows[i];
  }
  double periods = b->bd_times[n - 1];
  if (bd_on_or_after(horizon, maturity)) {
    // The proceeds wait from maturity to the horizon at the last reinvestment rate.
    const double after = f * static_cast<double>(bd_days(maturity, horizon, basis)) / orvex_daysyr(horizon.y, basis);
    v *= 1.0 + r > 0.0 ? std::pow(1.0 + r, after) : 0.0;
    periods += after;
  }
  if (std::fabs(invested) < 1e-9) return BD_NONE;
  const double ratio = v / invested;
  if (b->bd_discounting == 1)
    return tot_return__eq((ratio - 1.0) * 100.0, 0, RATE_QUOTE_SIMPLE_PER, f, basis, basis, settle.m, settle.d,
                          settle.y, horizon.m, horizon.d, horizon.y);
  if (basis == 9) {
    if (periods <= 0.0) return BD_NONE;
    return ((ratio > 0.0 ? std::pow(ratio, 1.0 / periods) : 0.0) - 1.0) * f * 100.0;
  }
  return tot_return__eq((ratio - 1.0) * 100.0, 0, RATE_QUOTE_COMPOUND, f, basis, basis, settle.m, settle.d,
                        settle.y, horizon.m, horizon.d, horizon.y);
}

extern "C" double bond__return(bd *b, double price, double h) {
  const bd_date settle = bd_settle(b).get(), horizon = horizon_of(b);
  if (!bd_valid(horizon) || bd_before(horizon, settle)) return BD_NONE;
  if (bd_same(horizon, settle)) return 0.0;
  cm_restore_on_exit<int32_t> keep_recalc(b->bd_recalc), keep_clean(b->bd_clean), keep_method(b->bd_odd_method);
  b->bd_recalc = 1;
  const bool by_yield = h >= 0.0;
  const double horizon_yield = h > 0.0 ? h : h == 0.0 ? bond__yield(b, price) : 0.0;
  if (by_yield && horizon_yield == BD_NONE) return BD_NONE;
  const bool before_maturity = bd_before(horizon, bd_maturity(b).get());
  horizon_sale sale;
  if (before_maturity) {
    sale = sell_at_horizon(b, horizon_yield, -h, by_yield);
    if (sale.value == BD_NONE) return BD_NONE;
  }
  b->bd_odd_method = 3;
  if (build(b)) return BD_NONE;
  if (before_maturity && !cut_at_horizon(b, sale)) return BD_NONE;
  double invested = price + b->bd_accrued;
  if (b->bd_accrued < 0.0) invested += b->bd_coupons[0] / 100.0 / frequency_of(b) * b->bd_face;
  // The fields changed for the runs are put back before the reinvestment.
  b->bd_odd_method = keep_method.kept(), b->bd_clean = keep_clean.kept(), b->bd_recalc = keep_recalc.kept();
  return bond__horizcalc(b, invested);
}
