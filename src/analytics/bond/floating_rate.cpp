// Floating-rate bonds: the coupon of every period projected from the index values and margins
// of the resets (with multiplier, cap, floor and the largest rise per reset), the present value
// of the built flows at a discount margin over the projected index, and the conversion between
// a yield and the discount margin.
#include <algorithm>
#include <cmath>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/coupon_schedule.h"
#include "analytics/bond/pricing_support.h"
#include "analytics/bond/reset_dates.h"
#include "collateral/calculator/root_solver.h"

namespace {

// Entry i of a per-reset vector; indexes past the count take the last entry.
double entry(const double *v, int32_t n, int32_t i) { return v[std::clamp(i, 0, n - 1)]; }

double index_at(const bd *b, int32_t j) { return entry(b->bd_index, b->bd_n_index, j); }
double margin_at(const bd *b, int32_t j) { return entry(b->bd_margins, b->bd_n_margins, j); }

double cap_and_floor(const bd *b, double c) {
  if (b->bd_cap > 1e-8 && c > b->bd_cap) c = b->bd_cap;
  if (b->bd_floor > 1e-8 && c < b->bd_floor) c = b->bd_floor;
  return c;
}

// Compounding at the index of each flow's reset period plus the margin.
double compounded_value(bd *b, double margin, bd_date reset, const reset_walk &walk) {
  const int32_t n = b->bd_n_flows, f = b->bd_freq == 0 ? 1 : b->bd_freq;
  const bd_date upcoming = bd_next_reset(b);
  double I = index_at(b, 0), pv = 0.0;
  int32_t j = 0;
  for (int32_t i = 0; i < n; ++i) {
    const bd_date d = bd_from_serial(b->bd_pay_dates[i]);
    if (bd_after(d, upcoming) && bd_on_or_after(d, reset)) {
      ++j, reset = walk.forward(reset);
      while (bd_valid(reset) && bd_after(d, reset)) ++j, reset = walk.forward(reset);
      I = index_at(b, j);
    }
    const double rate = (I + margin) / 100.0 / f, g = 1.0 + rate, ti = b->bd_times[i];
    const bool single = n < 2 && b->bd_discounting == 0;
    const double factor = single ? 1.0 + ti * rate : bd_signed_power(g, ti);
    if (std::fabs(g) < 1e-9 || std::fabs(factor) < 1e-9) return BD_NONE;
    const double refund = bd_refund_cash(b, i, I + margin);
    if (refund == BD_NONE) return BD_NONE;
    pv += (b->bd_flows[i] + refund) / factor;
  }
  return pv;
}

// Simple discounting per flow, from the last flow back, at the index of each flow's period.
double simple_value(bd *b, double margin, bd_date reset, const reset_walk &walk) {
  const bd_date maturity = bd_maturity(b).get(), upcoming = bd_next_reset(b);
  int32_t j = 0;
  while (bd_valid(reset) && bd_before(reset, maturity)) ++j, reset = walk.forward(reset);
  double I = index_at(b, b->bd_n_index - 1), pv = 0.0;
  for (int32_t i = b->bd_n_flows - 1; i >= 0; --i) {
    const bd_date d = bd_from_serial(b->bd_pay_dates[i]);
    if (bd_on_or_before(d, upcoming)) {
      I = index_at(b, 0);
    } else {
      if (bd_on_or_before(d, reset)) --j, reset = walk.back(reset);
      while (bd_valid(reset) && bd_before(d, reset)) --j, reset = walk.back(reset);
      I = index_at(b, j);
    }
    const double divisor = 1.0 + b->bd_times[i] * (I + margin) / 100.0;
    if (std::fabs(divisor) < 1e-9) return BD_NONE;
    pv = (pv + b->bd_flows[i]) / divisor;
  }
  return pv;
}

double margin_value(void *ctx, double margin) { return bd_domargin(static_cast<bd *>(ctx), margin); }

} // namespace

extern "C" int32_t bond__ratecalc(bd *b) {
  if (b->bd_n_index < 1 || b->bd_n_margins < 1 || !b->bd_index || !b->bd_margins) return 0;
  const bd_date settle = bd_settle(b).get(), maturity = bd_maturity(b).get();
  bd_date q = maturity;
  bd_next_coupon(b, q);
  const int32_t rf = b->bd_reset_freq >= 1 ? b->bd_reset_freq : b->bd_freq;
  bd_date s = bd_next_reset(b);
  if (!bd_reset_ahead(b)) {
    if (b->bd_freq < rf) return 0;
    s = q;
  }
  double *c = b->bd_coupons;
  if (bd_same(s, settle)) c[0] = cap_and_floor(b, index_at(b, 0) + margin_at(b, 0));
  const reset_walk walk = bd_resets_from(b, s);
  const bd_schedule coupons = bd_regular_schedule(b);
  double p = c[0];
  int32_t k = 1, j = 1;
  // The last entry written stays below the capacity of the caller's vector.
  for (bd_date r = s; bd_valid(r) && bd_after(maturity, r) && k < b->bd_capacity; ++j, ++k) {
    double rate = b->bd_index_mult * index_at(b, j) + margin_at(b, j);
    if (b->bd_max_reset_rise > 1e-8) rate = std::min(rate, p + b->bd_max_reset_rise);
    c[k] = p = cap_and_floor(b, rate);
    const bd_date used = r;
    r = walk.forward(r);
    if (b->bd_freq <= rf) continue;
    // Coupons more frequent than resets: the rate covers every coupon up to the next reset.
    for (bd_date d = bd_step_forward(used, b->bd_freq, coupons.keep_day, coupons.pay_day);
         bd_valid(d) && bd_before(d, r) && k + 1 < b->bd_capacity;
         d = bd_step_forward(d, b->bd_freq, coupons.keep_day, coupons.pay_day))
      c[++k] = p;
  }
  if (b->bd_freq < rf) b->bd_multi_reset = 1;
  b->bd_n_coupons = k;
  return j;
}

extern "C" double bd_domargin(bd *b, double margin) {
  if (b->bd_n_index < 1 || !b->bd_index) return BD_NONE;
  bd_date reset = bd_next_reset(b);
  if (!bd_reset_ahead(b)) {
    if (b->bd_n_flows < 1) return 0.0;
    reset = bd_from_serial(b->bd_pay_dates[0]);
  }
  const reset_walk walk = bd_resets_from(b, reset);
  return b->bd_discounting == 1 ? simple_value(b, margin, reset, walk)
                                : compounded_value(b, margin, reset, walk);
}

extern "C" double bond__disc_margin(bd *b, int32_t mode, double value) {
  if (b->bd_n_index < 1 || !b->bd_index) return BD_NONE;
  const double price = bond__price(b, value);
  if (price == BD_NONE) return BD_NONE;
  const double clean_part = b->bd_clean == 1 ? bd_quoted_accrued(b) : 0.0;
  if (mode == 0)
    return mbs__newton(b, margin_value, 1.0, price + clean_part, -99.99, 99.99, 0.0001, 1e-5);
  const double pv = bd_domargin(b, value);
  return pv == BD_NONE ? BD_NONE : pv - clean_part;
}
