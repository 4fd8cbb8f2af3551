// Discount bills: one payment of the redemption at maturity and no coupon. Their price from a
// discount rate (or, in the Italian, Australian and New Zealand bill markets, from a simple
// money-market yield), the simple yield and the discount rate of a price, the bond-equivalent
// yield of a discount rate and its inverse, and a holding-period yield. Every function leaves
// its result in bd_result.
#include <cmath>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/bond_record.h"
#include "collateral/calculator/root_solver.h"
#include "util/daycount.h"
#include "util/serial_days.h"

namespace {

constexpr int32_t kPerpetualMarket = 60;
constexpr int32_t kItalyBill = 58;

double redemption(const bd *b) { return b->bd_redemption == BD_ALL_OUTSTANDING ? b->bd_face : b->bd_redemption; }

bool matured(bd *b) {
  return bd_before(bd_maturity(b).get(), bd_settle(b).get()) && b->bd_market != kPerpetualMarket;
}

double year_fraction(bd *b) {
  const bd_date s = bd_settle(b).get(), m = bd_maturity(b).get();
  return orvex_fracann(s.m, s.d, s.y, m.m, m.d, m.y, b->bd_basis);
}

bool money_market_quote(int32_t market) { return market == kItalyBill || market == 61 || market == 62; }

double store(bd *b, double value) {
  bill__cashflows(b);
  b->bd_result = value;
  return value;
}

bool settles_at_maturity(bd *b) { return bd_same(bd_settle(b).get(), bd_maturity(b).get()); }

// The leap year that makes a bond-equivalent year 366 days: the last one of the span whose 29
// February lies inside it.
int32_t bey_year_length(bd *b) {
  const bd_date dated = bd_dated(b).get(), settle = bd_settle(b).get(), maturity = bd_maturity(b).get();
  const bool by_dated = bd_valid(dated);
  const bd_date start = by_dated ? dated : settle;
  bd_date end = maturity;
  if (by_dated) {
    const bd_date anniversary{dated.m, dated.d, dated.y + 1};
    if (bd_after(anniversary, end)) end = anniversary;
  }
  for (int32_t year = end.y; year >= start.y; --year) {
    if (!orvex_leapyear(year)) continue;
    const bd_date feb29{2, 29, year};
    return bd_on_or_after(feb29, start) && bd_on_or_after(end, feb29) ? 366 : 365;
  }
  return 365;
}

double fbey_at(void *ctx, double discount) { return bill__fbey(static_cast<bd *>(ctx), discount); }

} // namespace

extern "C" int32_t bill__cashflows(bd *b) {
  if (matured(b)) {
    b->bd_n_flows = 0;
    b->bd_accrued = 0.0;
    b->bd_accrued_days = 0;
    return 1;
  }
  if (!b->bd_times || !b->bd_flows || !bd_fits(b, 1)) return 1;
  if (b->bd_recalc == 0) return 0;
  b->bd_discounting = 0;
  b->bd_n_flows = 1;
  b->bd_freq = 1;
  b->bd_accrued = 0.0;
  b->bd_accrued_days = 0;
  b->bd_accrued_alt = BD_NONE;
  if (b->bd_recalc != 2) b->bd_times[0] = year_fraction(b);
  if (b->bd_recalc != 3) {
    const double r = redemption(b);
    b->bd_flows[0] = r;
    if (b->bd_balance) b->bd_balance[0] = r;
    if (b->bd_principal) b->bd_principal[0] = r;
    if (b->bd_interest) b->bd_interest[0] = 0.0;
  }
  if (b->bd_pay_dates) b->bd_pay_dates[0] = bd_serial(bd_maturity(b).get());
  return 0;
}

extern "C" double bill__price(bd *b, double rate) {
  if (!b) return BD_NONE;
  const double r = redemption(b), t = year_fraction(b);
  double price = money_market_quote(b->bd_market) ? r / (1.0 + rate / 100.0 * t) : r - rate / 100.0 * r * t;
  if (b->bd_market == kItalyBill && b->bd_tax_rate > 0.0)
    price = (price - r * b->bd_tax_rate) / (1.0 - b->bd_tax_rate);
  if (matured(b)) price = 0.0;
  return store(b, price);
}

extern "C" double bill__yield(bd *b, double price) {
  if (!b || settles_at_maturity(b)) return BD_NONE;
  const double r = redemption(b);
  if (b->bd_market == kItalyBill && b->bd_tax_rate > 0.0 && price < r) price += (r - price) * b->bd_tax_rate;
  const double y = matured(b) ? 0.0 : (r - price) / price * 100.0 / year_fraction(b);
  return store(b, y);
}

extern "C" double bill__discount(bd *b, double price) {
  if (!b || settles_at_maturity(b)) return BD_NONE;
  const double d = matured(b) ? 0.0 : (1.0 - price / redemption(b)) * 100.0 / year_fraction(b);
  return store(b, d);
}

extern "C" double bill__bey(bd *b, double discount) {
  const bd_date settle = bd_settle(b).get(), maturity = bd_maturity(b).get();
  const int32_t td = bd_days(settle, maturity, b->bd_basis);
  const double year = orvex_daysyr(maturity.y, b->bd_basis);
  const int32_t n = bey_year_length(b);
  if (td == 0) return 0.0;
  if (td < 0) return BD_NONE;
  double bey;
  if (td <= n / 2) {
    bey = n * discount / (year - td * discount / 100.0);
  } else {
    const double price = bill__price(b, discount);
    const double a = 2.0 * td / n, bb = static_cast<double>(td) / n;
    const double disc = bb * bb - (a - 1.0) * (1.0 - 100.0 / price);
    if (std::fabs(disc) < 1e-9) {
      bey = -a * 100.0 / (a - 1.0);
    } else if (disc >= 1e-7) {
      bey = (-a + 2.0 * std::sqrt(disc)) * 100.0 / (a - 1.0);
    } else {
      const double y = bill__yield(b, price);
      const int32_t periods = static_cast<int32_t>(bb + 0.4999999);
      const double base = 1.0 + y / (100.0 * periods);
      bey = ((base > 0.0 ? std::pow(base, periods) : 0.0) - 1.0) * 100.0;
    }
  }
  return store(b, bey);
}

extern "C" double bill__fbey(bd *b, double discount) { return bill__bey(b, discount); }

extern "C" double bill__b2discount(bd *b, double bey) {
  const double d = mbs__newton(b, fbey_at, 0.95 * bey, bey, 0.0, 4.0 * bey, 1e-6, 1e-7);
  b->bd_result = d;
  return d;
}

// With the horizon on the settlement date there is no holding period and no yield: the result
// is the failure value rather than a division by zero.
extern "C" double bill__holdyld(bd *b, double buy, double sell) {
  const bd_date settle = bd_settle(b).get();
  const int32_t dm = bd_days(settle, bd_maturity(b).get(), 7);
  const int32_t dh = bd_days(settle, {b->bd_horizon_month, b->bd_horizon_day, b->bd_horizon_year}, 7);
  const double y = dh == 0 || dm == 0 ? BD_NONE : (sell - buy) / buy * 100.0 / (static_cast<double>(dh) / dm);
  b->bd_result = y;
  return y;
}
