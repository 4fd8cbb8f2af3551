// Valuation of a bond's built cash flows: present value at a yield, price and yield with their
// dispatch by instrument kind, the price and yield of pay-in-kind bonds, duration and convexity,
// accrued interest, the price change per unit of yield, the split of the remaining cash into
// principal and interest, and the weighted average life. Yields compound at the bond's
// frequency; 9999999.0 is every failure.
#include <cmath>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/bond_record.h"
#include "analytics/bond/coupon_schedule.h"
#include "analytics/bond/pricing_support.h"
#include "collateral/calculator/root_solver.h"
#include "util/daycount.h"

namespace {

// Bonds of this market are never treated as matured, and duration and convexity also skip their
// zero result for settlement on the maturity date.
constexpr int32_t kPerpetualMarket = 60;

// A frequency of 0 counts as one period a year, so the divisions by m below cannot meet a zero.
int32_t frequency_of(const bd *b) { return b->bd_freq == 0 ? 1 : b->bd_freq; }

// The test is strict: a bond settling on its maturity date is not matured, which is why duration
// and convexity check that day separately.
bool matured(bd *b) {
  return bd_before(bd_maturity(b).get(), bd_settle(b).get()) && b->bd_market != kPerpetualMarket;
}

bool japanese(const bd *b) { return b->bd_market == 24 || b->bd_market == 50; }

// Pay-in-kind bonds build through their schedule.
int32_t build(bd *b) { return b->bd_n_pik > 0 ? bpik__calcflows(b) : bond__calcflows(b); }

// A discount factor close to 0 cannot divide; a negative one multiplies (the sign carried by
// the power of a negative growth).
bool discount(double cash, double factor, double &term) {
  if (std::fabs(factor) < 1e-9) return false;
  // Cash 100 over a factor of 1.25 gives 80, while a factor of -0.5 gives 100 * 1.5 = 150. On
  // refusal the term is left untouched, so callers must test the result first.
  term = factor < -1e-7 ? cash * (1.0 - factor) : cash / factor;
  return true;
}

// Adapter for the root solver, which passes the record as an untyped pointer. The flows must
// already be built, since trying a new yield here only discounts them again.
double pv_at(void *ctx, double y) { return bond__pvcalc(static_cast<bd *>(ctx), y); }

// Present value, then present value weighted by time and by squared time. Times are in coupon
// periods, so the callers divide by m or m * m to reach years.
struct risk_sums {
  double s0 = 0, s1 = 0, s2 = 0;
};

// The step of the yield's compounding for duration and convexity: 1 / m, or the year fraction
// to maturity when settlement lies in the last period (then `last_period` is set).
double risk_step(bd *b, bool by_days, bool &last_period) {
  const bd_date settle = bd_settle(b).get(), maturity = bd_maturity(b).get();
  bd_date next = maturity;
  bd_next_coupon(b, next);
  // Accrued days must be at least 1, so settlement exactly on the last coupon date before maturity
  // still takes the regular step of a full period.
  last_period = bd_same(next, maturity) && b->bd_accrued_days >= 1;
  const double year = orvex_daysyr(settle.y, b->bd_basis);
  if (last_period) return bd_days(settle, maturity, b->bd_basis) / year;
  return by_days ? bd_days(settle, maturity, b->bd_basis) / year : 1.0 / frequency_of(b);
}

bool sums_at(bd *b, double g, double y, bool next_weight, risk_sums &r) {
  const int32_t n = b->bd_n_flows;
  for (int32_t i = 0; i < n; ++i) {
    const double cash = b->bd_flows[i] + bd_refund_cash(b, i, y);
    double pv;
    if (!discount(cash, bd_signed_power(g, b->bd_times[i]), pv)) return false;
    // With times 0.5 and 1.5 the next-time weights are 0.5 * 1.5 = 0.75 and 1.5 * 2.5 = 3.75,
    // instead of the squares 0.25 and 2.25. The last flow has no successor, so one period is added
    // to its own time.
    const double ti = b->bd_times[i], tn = i + 1 < n ? b->bd_times[i + 1] : ti + 1.0;
    r.s0 += pv, r.s1 += ti * pv, r.s2 += (next_weight ? ti * tn : ti * ti) * pv;
  }
  return true;
}

double numeric_convexity(bd *b, double y) {
  const double add = b->bd_calc_type != BD_INTEREST_AT_MATURITY && !b->bd_risk_on_clean ? 1.0 : 0.0;
  const double p0 = bond__price(b, y) + add * b->bd_accrued;
  const double up = bond__price(b, y + 0.1) + add * b->bd_accrued;
  const double down = bond__price(b, y - 0.1) + add * b->bd_accrued;
  if (std::fabs(p0) < 1e-9) return BD_NONE;
  // The yield moves by 0.1 points, which is 0.001 as a fraction. Dividing the second difference by
  // 0.001 squared is the multiplication by 1000000.
  return (up + down - 2.0 * p0) * 1000000.0 / p0;
}

// Chooses the bonds whose duration comes from repricing instead of from sums over flows. In the
// three markets a first coupon date still ahead, or equal to settlement, keeps the bond on the
// sums.
bool numeric_risk(bd *b) {
  if (b->bd_calc_type == BD_INTEREST_AT_MATURITY) return true;
  const int32_t mk = b->bd_market;
  if (mk != 24 && mk != 50 && mk != 56) return false;
  const bd_date first = bd_first_coupon(b).get();
  return (!bd_valid(first) || bd_before(first, bd_settle(b).get())) && b->bd_accrued_days > 0;
}

} // namespace

// Discounts the flows as they stand in the record, so a builder must have run first. Market is
// tested before the discounting mode, and the last branch is ordinary compounding.
extern "C" double bond__pvcalc(bd *b, double y) {
  const int32_t m = frequency_of(b), n = b->bd_n_flows;
  // A yield of 6 at two periods a year gives r = 0.03 and g = 1.03.
  const double r = y / (m * 100.0), g = 1.0 + r;
  const double ac = bd_quoted_accrued(b);
  if (g == 0.0) return BD_NONE;
  double pv = 0.0, term;
  const bd_date settle = bd_settle(b).get(), maturity = bd_maturity(b).get();
  const int32_t mk = b->bd_market;
  if (mk == 57) {
    if (n < 1) return BD_NONE; // only the last flow counts, and there is none
    const double ga = bd_signed_power(g, n - 1), gb = bd_signed_power(g, n), F = b->bd_flows[n - 1];
    const double t0 = b->bd_times[0];
    // Interpolates linearly in the first time between discounting over n - 1 and over n periods.
    // With one flow of 100, g = 1.05 and t0 = 0.5 the value is 100 - (100 - 95.238) * 0.5 =
    // 97.619.
    pv = g > 0.0 ? F / ga - (F / ga - F / gb) * t0 : F * (1 - ga) - (F * (1 - ga) - F * (1 - gb)) * t0;
  } else if ((mk == 32 || mk == 51 || mk == 47) && (n < 2 || (n == 2 && ac < -1e-7))) {
    // Simple interest over the whole remaining term: 90 days of a 360-day year at a yield of 5
    // give d = 1.0125, which then divides each flow.
    const double d = 1.0 + bd_days(settle, maturity, b->bd_basis) / static_cast<double>(orvex_daysyr(settle.y, b->bd_basis)) * y / 100.0;
    if (std::fabs(d) < 1e-9) return BD_NONE;
    for (int32_t i = 0; i < n; ++i) pv += b->bd_flows[i] / d;
  } else if ((n < 2 && b->bd_discounting == 0) || b->bd_discounting == 1) {
    // Works from the last flow to the first, so each time acts as the length of one interval and
    // not as a distance from settlement. In mode 1, flows 5 and 105 with times 0.5 and 1 at a
    // yield of 10 give 105 / 1.1 = 95.455, then 100.455 / 1.05 = 95.671.
    double v = 0.0;
    for (int32_t i = n - 1; i >= 0; --i) {
      const double d = 1.0 + b->bd_times[i] * (b->bd_discounting == 1 ? y / 100.0 : r);
      if (!discount(v + b->bd_flows[i], d, v)) return BD_NONE;
    }
    pv = v;
  } else {
    for (int32_t i = 0; i < n; ++i) {
      const double refund = bd_refund_cash(b, i, y);
      // Checked before it joins the flow, because the failure value would otherwise be discounted
      // like real cash.
      if (refund == BD_NONE) return BD_NONE;
      // Mode 3 takes simple interest over the first time and compounds the rest: with r = 0.03 and
      // a first time of 0.5 the factor is 1.015, where compounding gives about 1.01489.
      const double d = i == 0 && b->bd_discounting == 3 ? 1.0 + b->bd_times[0] * r : bd_signed_power(g, b->bd_times[i]);
      if (!discount(b->bd_flows[i] + refund, d, term)) return BD_NONE;
      pv += term;
    }
  }
  return b->bd_clean ? pv - ac : pv;
}

extern "C" double bond__price(bd *b, double y) {
  if (matured(b)) return 0.0;
  switch (b->bd_calc_type) {
  case BD_DISCOUNT_BILL: return bill__price(b, y);
  case BD_INTEREST_AT_MATURITY: return bond__calcflows(b) ? BD_NONE : biam__price(b, y);
  case BD_COUPON_BOND:
    if (build(b)) return BD_NONE;
    // Pay-in-kind bonds of the Japanese markets bypass the special pricing and use the general
    // discounting of their own schedule.
    return japanese(b) && b->bd_n_pik <= 0 ? japan__price(b, y) : bond__pvcalc(b, y);
  default: return bond__calcflows(b) ? BD_NONE : bond__pvcalc(b, y);
  }
}

extern "C" double bond__yield(bd *b, double price) {
  if (matured(b)) return 0.0;
  if (b->bd_calc_type == BD_DISCOUNT_BILL) return bill__yield(b, price);
  if (b->bd_calc_type == BD_INTEREST_AT_MATURITY) return bond__calcflows(b) ? BD_NONE : biam__yield(b, price);
  const bool plain = b->bd_calc_type == BD_COUPON_BOND && b->bd_n_pik <= 0;
  if (plain && japanese(b)) return bond__calcflows(b) ? BD_NONE : japan__yield(b, price);
  // One build serves the whole solve, since the solver's callback varies the yield over the same
  // flows.
  if (build(b)) return BD_NONE;
  return bd_solve_yield(b, pv_at, price, plain);
}

extern "C" double bpik__price(bd *b, double y) {
  if (matured(b)) return 0.0;
  return bpik__calcflows(b) ? BD_NONE : bond__pvcalc(b, y);
}

// Builds through the pay-in-kind schedule whatever the calculation type or the number of entries,
// unlike bond__yield, which chooses the builder.
extern "C" double bpik__yield(bd *b, double price) {
  if (matured(b)) return 0.0;
  return bpik__calcflows(b) ? BD_NONE : bd_solve_yield(b, pv_at, price, false);
}

// The price fall per point of yield, as a forward difference over 1e-5 points; it is positive when
// the price drops as the yield rises.
extern "C" double bond__dydp(bd *b, double y) { return (bond__price(b, y) - bond__price(b, y + 1e-5)) / 1e-5; }

extern "C" double bond__durn(bd *b, int32_t modified, double y) {
  const bool at_maturity = bd_same(bd_settle(b).get(), bd_maturity(b).get());
  if (b->bd_market != kPerpetualMarket && (matured(b) || at_maturity)) return 0.0;
  const int32_t m = frequency_of(b);
  double step = 1.0 / m;
  if (b->bd_calc_type == BD_DISCOUNT_BILL) {
    // The returned price is dropped. No flow builder runs on this path, and the sums below read
    // flows and times from the record.
    bill__price(b, y);
    step = 1.0;
  } else {
    if (b->bd_calc_type == BD_INTEREST_AT_MATURITY || numeric_risk(b)) {
      const bool biam = b->bd_calc_type == BD_INTEREST_AT_MATURITY;
      double p = bond__price(b, y);
      if (!biam && !b->bd_risk_on_clean) p += b->bd_accrued;
      // A fall of 4 per point on a price of 80 gives 4 / 0.8 = 5, the modified duration. The
      // unmodified one multiplies it back by a period's growth: at a yield of 6 and m = 2, 5 *
      // 1.03 = 5.15.
      double d = bond__dydp(b, y) / (p / 100.0);
      if (!modified) d *= biam ? 1.0 + y / 100.0 : 1.0 + y / (m * 100.0);
      return d;
    }
    if (build(b)) return BD_NONE;
    if (n_coups(b) < 1) return 0.0;
    bool last_period;
    step = risk_step(b, false, last_period);
    const bd_date s = bd_settle(b).get(), mat = bd_maturity(b).get();
    if (last_period && bd_days(s, mat, 9) == 1 && b->bd_basis == 1 && s.d == 31)
      return 1.0 / orvex_daysyr(s.y, b->bd_basis);
  }
  const double g = 1.0 + y / 100.0 * step;
  if (g == 0.0) return BD_NONE;
  risk_sums r;
  if (!sums_at(b, g, y, false, r)) return BD_NONE;
  if (std::fabs(r.s0) < 1e-9) return 0.0;
  // The division by m turns periods into years: s1 = 380, s0 = 95 and m = 2 give 2. With risk on
  // the clean price the accrued interest leaves the denominator but not the weighted sum.
  const double d = r.s1 / ((b->bd_risk_on_clean ? r.s0 - b->bd_accrued : r.s0) * m);
  if (!modified) return d;
  return std::fabs(g) < 1e-9 ? BD_NONE : d / g;
}

extern "C" double bond__convx(bd *b, int32_t by_days, int32_t next_time_weight, double y) {
  const bool at_maturity = bd_same(bd_settle(b).get(), bd_maturity(b).get());
  if (b->bd_market != kPerpetualMarket && (matured(b) || at_maturity)) return 0.0;
  const int32_t m = frequency_of(b), mk = b->bd_market;
  // These markets reprice here without the first-coupon and accrued-days conditions that duration
  // applies to them.
  if (b->bd_calc_type == BD_INTEREST_AT_MATURITY || mk == 24 || mk == 50 || mk == 56)
    return numeric_convexity(b, y);
  double step = 1.0;
  if (b->bd_calc_type == BD_DISCOUNT_BILL) {
    bill__price(b, y);
  } else {
    if (build(b)) return BD_NONE;
    if (n_coups(b) < 1) return 0.0;
    bool last_period;
    step = risk_step(b, by_days != 0, last_period);
    if (last_period) return (1.0 / m) / orvex_daysyr(bd_settle(b).get().y, b->bd_basis);
  }
  const double g = 1.0 + y / 100.0 * step;
  if (std::fabs(g) < 1e-9) return BD_NONE;
  risk_sums r;
  if (!sums_at(b, g, y, next_time_weight != 0, r)) return BD_NONE;
  if (std::fabs(r.s0) < 1e-9) return 0.0;
  return r.s2 / ((b->bd_risk_on_clean ? r.s0 - b->bd_accrued : r.s0) * m * m) / (g * g);
}

extern "C" double bond__accrued(bd *b) {
  if (build(b)) return BD_NONE;
  // Runs after the build so that the record's own accrued fields are zeroed along with the
  // returned value.
  if (b->bd_clean == 0) {
    b->bd_accrued = 0.0;
    b->bd_accrued_days = 0;
    return 0.0;
  }
  return b->bd_accrued;
}

extern "C" int32_t bond__pit(bd *b, double *principal, double *interest, double *total) {
  *principal = *interest = *total = 0.0;
  if (b->bd_recalc != 0 && build(b)) return 1;
  // Accrued interest comes off the total and so reduces interest, not principal. Flows 3 and 103
  // with accrued 1 and redemption 100 give total 105, principal 100 and interest 5.
  double t = -b->bd_accrued, pr = 0.0;
  for (int32_t i = 0; i < b->bd_n_flows; ++i) t += b->bd_flows[i];
  if (b->bd_principal) {
    for (int32_t i = 0; i < b->bd_n_flows; ++i) pr += b->bd_principal[i];
  } else if (b->bd_n_sink < 1 || !b->bd_sink_amounts) {
    pr = b->bd_redemption;
  } else {
    // Lines the sinking payments up with the remaining flows from the end: 10 payments against 4
    // flows start at index 6.
    const int32_t from = b->bd_n_sink > b->bd_n_flows ? b->bd_n_sink - b->bd_n_flows : 0;
    for (int32_t i = from; i < b->bd_n_sink; ++i)
      if (b->bd_sink_amounts[i] > 1e-8) pr += b->bd_sink_amounts[i];
    // Adds just the excess of redemption over face, 2 for 102 against 100, as the payments summed
    // above stand for the face itself.
    pr += b->bd_redemption - b->bd_face;
  }
  *principal = pr, *interest = t - pr, *total = t;
  return 0;
}

extern "C" double bond__wal(bd *b) {
  if (matured(b)) return 0.0;
  if (b->bd_recalc != 0 && build(b)) return BD_NONE;
  const int32_t m = frequency_of(b), n = b->bd_n_flows;
  if (n < 1) return 0.0;
  double sum = 0.0, weighted = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    double p = b->bd_principal ? b->bd_principal[i] : b->bd_sink_amounts ? b->bd_sink_amounts[i] : 0.0;
    if (!b->bd_principal && p < -1e-8) p = 0.0;
    // Market 56 spaces its flows one whole period apart from the first time instead of reading the
    // later times.
    const double t = b->bd_market == 56 ? b->bd_times[0] + i : b->bd_times[i];
    sum += p, weighted += p * t;
  }
  // With no principal to weight by, the life is the time of the last flow: 7.5 periods at m = 2
  // are 3.75 years.
  if (std::fabs(m * sum) < 1e-9) return b->bd_times[n - 1] / m;
  return weighted / (m * sum);
}
