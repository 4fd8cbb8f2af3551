// Interest-at-maturity instruments: all interest, accrued from the dated date at the current
// coupon, is paid with the redemption at maturity, and price and yield use simple interest
// over the remaining life. Every function leaves its result in bd_result.
#include "analytics/bond/bond_date.h"
#include "util/daycount.h"

namespace {

struct biam_terms {
  double redeem_pct; // redemption in percent of face
  double f;          // face / 100
  double n;          // basis year of the settlement year
  double dim, dsm, dis;
  double c;
};

biam_terms terms_of(bd *b) {
  const int32_t basis = b->bd_basis, basis2 = b->bd_yield_basis >= 0 ? b->bd_yield_basis : basis;
  const bd_date s = bd_settle(b).get(), m = bd_maturity(b).get(), i = bd_dated(b).get();
  biam_terms t;
  t.redeem_pct = b->bd_redemption == BD_ALL_OUTSTANDING ? 100.0 : b->bd_redemption / b->bd_face * 100.0;
  t.f = b->bd_face / 100.0;
  t.n = orvex_daysyr(s.y, basis);
  t.dim = bd_days(i, m, basis);
  t.dsm = bd_days(s, m, basis2);
  t.dis = bd_days(i, s, basis2);
  t.c = b->bd_coupons ? b->bd_coupons[0] : 0.0;
  return t;
}

// The failure value for an unusable record, 0 for a matured one, else -1 to go on.
double refusal(bd *b) {
  if (!b) return BD_NONE;
  if (!bd_valid(bd_settle(b).get()) || !bd_valid(bd_dated(b).get()) || !bd_valid(bd_maturity(b).get()) ||
      !b->bd_coupons || b->bd_n_coupons < 1 || b->bd_tax_rate > 0.9999)
    return BD_NONE;
  if (bd_before(bd_maturity(b).get(), bd_settle(b).get()) && b->bd_market != 60) return 0.0;
  return -1.0;
}

double store(bd *b, double v) {
  b->bd_result = v;
  return v;
}

} // namespace

extern "C" double biam__price(bd *b, double yield) {
  if (const double r = refusal(b); r != -1.0) return r;
  const biam_terms t = terms_of(b);
  double price = t.f * (t.redeem_pct + t.dim / t.n * t.c) / (1.0 + t.dsm / t.n * yield / 100.0);
  if (b->bd_clean) price -= t.dis / t.n * t.c * t.f;
  if (b->bd_tax_rate > 0.0) price *= 1.0 - b->bd_tax_rate;
  return store(b, price);
}

extern "C" double biam__yield(bd *b, double price) {
  if (const double r = refusal(b); r != -1.0) return r;
  const biam_terms t = terms_of(b);
  const double tax = b->bd_tax_rate > 0.0 ? 1.0 - b->bd_tax_rate : 1.0;
  if (bd_days(bd_settle(b).get(), bd_maturity(b).get(), b->bd_basis) == 0 || t.dsm == 0) return store(b, 0.0);
  const double v = t.redeem_pct / 100.0 + t.dim / t.n * t.c / 100.0;
  double p = price / 100.0;
  if (b->bd_clean) p += t.dis / t.n * t.c / 100.0 * t.f * tax;
  return store(b, (v * t.f * tax - p) / p * 100.0 * t.n / t.dsm);
}

// A holding period of 0 days has no annualised return: the failure value.
extern "C" double biam__soldy(bd *b, double yield, int32_t by_difference) {
  const biam_terms t = terms_of(b);
  const double r = t.redeem_pct / 100.0;
  const double ratio = (r + t.c / 100.0 * t.dim / t.n) / (r + yield / 100.0 * t.dsm / t.n);
  const double held = by_difference ? t.dim - t.dsm : t.dis;
  return store(b, held == 0.0 ? BD_NONE : (ratio - 1.0) * 100.0 * t.n / held);
}
