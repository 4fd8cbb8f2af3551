// The market rules of the bond calculator: the ex-dividend test that gives the next
// coupon to the seller and makes the accrued interest negative, the simple-yield price and
// yield of the Japanese markets, the withholding tax of a market and holder, the rounding of
// accrued interest, and the accrued interest under a history of coupon rates.
#include <cmath>
#include <iterator>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/bond_record.h"
#include "analytics/bond/coupon_schedule.h"
#include "collateral/calculator/root_solver.h"
#include "util/coupon_dates.h"
#include "util/daycount.h"
#include "util/serial_days.h"

namespace {

// Ex-dividend modes.
enum : int32_t { EXDIV_BETWEEN = 0, EXDIV_NEVER = 1, EXDIV_ALWAYS = 2, EXDIV_WINDOW3 = 3, EXDIV_WINDOW4 = 4 };

bd_date days_before(bd_date a, int32_t n) { return bd_from_serial(bd_serial(a) - n); }

int32_t bdays_before(bd_date a, int32_t n, const bd *b, int32_t saturday) {
  return add_n_bdays_date(a.m, a.d, a.y, -n, b->bd_n_holidays, b->bd_holidays, saturday);
}

bd_date next_bday(bd_date a, const bd *b, int32_t saturday) {
  return bd_from_serial(date_of_next_bday(a.m, a.d, a.y, b->bd_n_holidays, b->bd_holidays, saturday));
}

// The first Monday on or after the day of the coupon's month (weekday 1 of orvex_dayweek).
bd_date first_monday_from(bd_date next, int32_t day) {
  int32_t s = bd_serial({next.m, day, next.y});
  while (orvex_dayweek(s) != 1) ++s;
  return bd_from_serial(s);
}

// The markets whose ex-date can move 21 days earlier into a window of their own, and how the earlier
// date is rolled: -1 no roll, else the Saturday switch of the business-day roll.
struct exdiv_window {
  bool asked;    // the mode asks for the window
  int32_t roll;  // -1: none; 0 or 1: next business day, Saturdays counting when 1
};

bool window_market(int32_t market) {
  return market == 26 || market == 27 || market == 28 || market == 68 || market == 260;
}

exdiv_window window_of(const bd *b) {
  const int32_t mode = b->bd_exdiv_mode;
  switch (b->bd_market) {
  case 26: return {mode == EXDIV_WINDOW4, 0};
  case 27: case 28: return {mode == EXDIV_WINDOW4, -1};
  case 68: return {mode == EXDIV_WINDOW4, 1};
  case 260: return {mode > 0, -1};
  default: return {false, -1};
  }
}

// The UK quarterly-coupon rule: a coupon on the 5th to 8th of a quarter month goes ex on the
// 1st of the month before, any other 37 days before.
bd_date market_260_date(bd_date next) {
  const bool quarter = next.m == 1 || next.m == 4 || next.m == 7 || next.m == 10;
  if (quarter && next.d >= 5 && next.d <= 8) return next.m == 1 ? bd_date{12, 1, next.y - 1} : bd_date{next.m - 1, 1, next.y};
  return days_before(next, 37);
}

// The ex-dividend date of the market's rule counted from the next coupon date, or an invalid
// date when the market has none.
bd_date market_exdiv_date(bd *b, bd_date next, int32_t coupons_left) {
  const bd_date settle = bd_settle(b).get();
  auto last_coupon_rule = [&](int32_t n) {
    const bd_date e = days_before(next, n);
    return bd_on_or_before(e, settle) && coupons_left == 1 ? next : e;
  };
  switch (b->bd_market) {
  case 26: return bd_from_serial(bdays_before(next, 7, b, 1));
  case 27: case 28: return next_bday(days_before(next, 28), b, 0);
  case 29: case 63: return days_before(next, 14);
  case 30: case 53: return bd_from_serial(bdays_before(next, 10, b, 0));
  case 32: case 51: return last_coupon_rule(7);
  case 33: return first_monday_from(next, next.d < 10 || next.d > 24 ? 14 : 1);
  case 36: return days_before(next, 30);
  case 40: return days_before(next, 5);
  case 47: return last_coupon_rule(10);
  case 59: {
    bd_date e{next.m == 1 ? 12 : next.m - 1, next.d, next.m == 1 ? next.y - 1 : next.y};
    const int32_t len = orvex_daysmon(e.m, 1, e.y);
    if (bd_month_end(next) || e.d > len) e.d = len;
    return e;
  }
  case 64: return days_before(next, 15);
  case 67: return days_before(next, 10);
  case 68: return bd_from_serial(bdays_before(next, 10, b, 1));
  case 260: return next_bday(market_260_date(next), b, 0);
  default: return {};
  }
}

// The trade date of market 260's window test: the latest day on or before settlement that
// settles no later than the record's settlement date.
bd_date trade_date_of(bd *b, bd_date settle) {
  const int32_t s = bd_serial(settle), maturity = bd_serial(bd_maturity(b).get());
  int32_t d = s;
  for (int32_t tries = 0; tries < 31; ++tries, --d)
    if (get_settlement_date(b->bd_market, d, maturity, b->bd_n_holidays, b->bd_holidays) <= s) break;
  return bd_from_serial(d);
}

struct japan_terms {
  double c, t;
};

japan_terms japan_terms_of(bd *b) {
  const bd_date s = bd_settle(b).get(), m = bd_maturity(b).get();
  const bool past_a_year = bd_after(m, {s.m, s.d, s.y + 1});
  const int32_t basis = b->bd_yield_basis >= 0 && past_a_year ? b->bd_yield_basis : b->bd_basis;
  const double n = orvex_daysyr(m.y, basis);
  return {b->bd_coupons[0] / 100.0, bd_days(s, m, basis) / n};
}

double japan_price_at(void *ctx, double y) { return japan__price(static_cast<bd *>(ctx), y); }

struct holder_rate {
  int32_t first, last;
  double rate;
};

double rate_by_holder(const holder_rate *rows, int32_t n, int32_t holder, double otherwise) {
  for (int32_t i = 0; i < n; ++i)
    if (holder >= rows[i].first && holder <= rows[i].last) return rows[i].rate;
  return otherwise;
}

// Holder categories of the Japanese, UK and South African withholding rates.
constexpr holder_rate kJapanHolders[] = {{100, 110, 10}, {112, 112, 10}, {114, 115, 10}, {118, 118, 10},
                                         {120, 120, 10}, {111, 111, 15}, {119, 119, 15}, {121, 121, 12},
                                         {122, 122, 12.5}};
constexpr holder_rate kUkHolders[] = {{100, 102, 0}, {106, 109, 0}, {117, 118, 0}};
constexpr holder_rate kSaHolders[] = {{100, 104, 0}, {105, 109, 5}, {110, 114, 10}, {115, 115, 12.5},
                                      {116, 116, 15}};

} // namespace

extern "C" int32_t handle_exdividend(bd *b, int32_t days, double period) {
  const bd_date settle = bd_settle(b).get();
  bd_date next = bd_maturity(b).get();
  const int32_t left = bd_next_coupon(b, next);
  const bd_date prev = bd_prev_coupon(b, settle);
  const int32_t mode = b->bd_exdiv_mode;
  bd_date e = bd_exdiv(b).get();
  bool in_window = false;
  const bool w_market = window_market(b->bd_market);
  if (!bd_valid(e)) {
    e = market_exdiv_date(b, next, left);
    if (!bd_valid(e)) {
      if (mode != EXDIV_ALWAYS) return 0;
      e = prev;
    }
    bd_exdiv(b).set(e);
    const exdiv_window w = window_of(b);
    const bd_date seller = b->bd_market == 260 ? trade_date_of(b, settle) : settle;
    if (w.asked && bd_before(seller, e)) {
      e = days_before(e, 21);
      if (w.roll >= 0) e = next_bday(e, b, w.roll);
      in_window = bd_on_or_before(e, seller);
    }
  }
  if (mode == EXDIV_NEVER || (mode == EXDIV_WINDOW3 && in_window)) return 0;
  const bool between = bd_on_or_before(prev, e) && bd_on_or_before(e, settle);
  const bool windows = mode == EXDIV_WINDOW3 || mode == EXDIV_WINDOW4;
  const bool ex = (mode == EXDIV_BETWEEN && between) || (mode == EXDIV_ALWAYS && bd_on_or_after(e, prev)) ||
                  (windows && w_market && between);
  if (!ex) return 0;
  if (!b->bd_multi_reset)
    b->bd_accrued = -(days / period) * b->bd_face * b->bd_coupons[0] / (100.0 * b->bd_freq);
  b->bd_exdiv_applied = 1;
  b->bd_accrued_days = -days;
  return 1;
}

extern "C" double japan__price(bd *b, double yield) {
  const japan_terms j = japan_terms_of(b);
  const double y = yield / 100.0;
  double price;
  if (j.c >= 0.001) {
    const double d = 1.0 + y * j.t;
    if (std::fabs(d) < 1e-9) return BD_NONE;
    price = (1.0 + j.c * j.t) / d * 100.0;
  } else {
    const double f = 1.0 + y > 0.0 ? std::pow(1.0 + y, j.t) : 0.0;
    if (std::fabs(f) < 1e-9) return BD_NONE;
    price = 100.0 / f;
  }
  return b->bd_clean ? price : price + b->bd_accrued;
}

extern "C" double japan__yield(bd *b, double price) {
  if (std::fabs(price) < 1e-9) return BD_NONE;
  const japan_terms j = japan_terms_of(b);
  if (j.c >= 0.001) {
    const double p = price / 100.0;
    return (j.c + (1.0 - p) / j.t) / p * 100.0;
  }
  return mbs__newton(b, japan_price_at, 0.05, price, -99.0, 99.0, 1e-6, 1e-7);
}

extern "C" void get__withholding__tax(bd *b) {
  double rate = 0.0;
  const int32_t holder = b->bd_tax_holder;
  switch (b->bd_market) {
  case 24:
    b->bd_tax_by_holder = 1;
    rate = rate_by_holder(kJapanHolders, std::size(kJapanHolders), holder, 20);
    break;
  case 26: case 27: case 260:
    b->bd_tax_by_holder = 1;
    rate = rate_by_holder(kUkHolders, std::size(kUkHolders), holder, 25);
    break;
  case 31: case 33: case 34: case 55: rate = 10, b->bd_tax_by_holder = 0; break;
  case 37: rate = 25, b->bd_tax_by_holder = 0; break;
  case 39:
    b->bd_tax_by_holder = 1;
    rate = rate_by_holder(kSaHolders, std::size(kSaHolders), holder, 35);
    break;
  case 41: case 50: rate = 20, b->bd_tax_by_holder = 0; break;
  case 42: case 58: rate = 12.5, b->bd_tax_by_holder = 1; break;
  case 68: rate = 3.5; break;
  case 99: rate = b->bd_tax_rate, b->bd_tax_by_holder = 0; break;
  default: break;
  }
  if (b->bd_tax_by_holder == 0 && holder != 0) rate = 0.0;
  if (rate > 0.0) rate /= 100.0;
  b->bd_tax_rate = rate;
}

extern "C" double bd_round_fract(double value, int32_t decimals) {
  const double scale = decimals == 2 ? 100.0 : decimals == 3 ? 1000.0 : 0.0;
  if (scale == 0.0) return value;
  return std::trunc(value * scale + 0.5) / scale;
}

extern "C" double bond__hist_accrued(int32_t start_month, int32_t start_day, int32_t start_year,
                                     int32_t end_month, int32_t end_day, int32_t end_year,
                                     int32_t basis, double face, int32_t n, const double *rates,
                                     const int32_t *dates) {
  const bd_date start{start_month, start_day, start_year}, end{end_month, end_day, end_year};
  if (!bd_valid(start) || !bd_valid(end) || n < 1 || !rates || !dates) return BD_NONE;
  const int32_t s = bd_serial(start), e = bd_serial(end);
  if (s > e || s < dates[0] || e > dates[n - 1]) return BD_NONE;
  if (s == e) return 0.0;
  int32_t k_end = 0, k_start = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (dates[k] < e) k_end = k;
    if (dates[k] <= s) k_start = k;
  }
  const double year = orvex_daysyr(start.y, basis);
  auto part = [&](bd_date from, bd_date to, double rate) {
    return bd_days(from, to, basis) / year * face * rate / 100.0;
  };
  if (k_start == k_end) return part(start, end, rates[k_start]);
  double sum = part(start, bd_from_serial(dates[k_start + 1]), rates[k_start]);
  for (int32_t k = k_start + 1; k < k_end; ++k)
    sum += part(bd_from_serial(dates[k]), bd_from_serial(dates[k + 1]), rates[k]);
  return sum + part(bd_from_serial(dates[k_end]), end, rates[k_end]);
}
