// The cash-flow build of a coupon bond: from the terms in the record to its remaining flows
// seen from the settlement date (amount, time in coupon periods, principal and interest parts,
// face outstanding before each flow and pay date), with the accrued interest, the quoting
// accrued amount of some markets and the fraction of a period before the first flow. It
// handles odd first, second and last periods, an accrual start inside the period, ex-dividend
// settlement, withholding tax, perpetual bonds and capitalised interest, then hands the flows
// to the adjustments. The dates the build moves to steer the schedule functions, the coupon
// count and the first two rates are put back on every way out.
#include <algorithm>
#include <optional>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/bond_record.h"
#include "analytics/bond/coupon_schedule.h"
#include "analytics/bond/reset_dates.h"
#include "util/daycount.h"

namespace {

constexpr int32_t kPerpetualMarket = 60;
constexpr int32_t kDailyInterestMarket = 56;
// At a frequency of 2 this is 180 years of coupons.
constexpr int32_t kPerpetualCoupons = 360;
// Tolerance for comparing principal amounts, so that rounding left over from earlier repayments
// does not change which case applies.
constexpr double kTiny = 1e-8;

// What the build changes in the record for its own work, captured at the start and put back.
class saved_terms {
public:
  // Reads bd_coupons[0] unconditionally, so the caller must have checked the vector and its
  // capacity. The second rate is captured only when two entries fit, because the ex-dividend step
  // may write it.
  explicit saved_terms(bd *b)
      : b_(b), settle_(bd_settle(b).get()), maturity_(bd_maturity(b).get()), dated_(bd_dated(b).get()),
        first_(bd_first_coupon(b).get()), last_(bd_last_regular(b).get()),
        second_(bd_second_coupon(b).get()), n_coupons_(b->bd_n_coupons), rate0_(b->bd_coupons[0]),
        rate1_(bd_fits(b, 2) ? std::optional<double>(b->bd_coupons[1]) : std::nullopt) {}
  // Runs on early returns too. The maturity is kept out of put_back_dates because a perpetual bond
  // still needs its moved maturity while pay dates and times are completed.
  ~saved_terms() {
    put_back_dates();
    bd_maturity(b_).set(maturity_);
    b_->bd_n_coupons = n_coupons_;
    b_->bd_coupons[0] = rate0_;
    if (rate1_) b_->bd_coupons[1] = *rate1_;
  }
  // A copy would write the captured terms back a second time, at a moment nobody chose.
  saved_terms(const saved_terms &) = delete;
  saved_terms &operator=(const saved_terms &) = delete;
  void put_back_dates() const {
    bd_settle(b_).set(settle_);
    bd_dated(b_).set(dated_);
    bd_first_coupon(b_).set(first_);
    bd_last_regular(b_).set(last_);
    bd_second_coupon(b_).set(second_);
  }

private:
  bd *b_;
  bd_date settle_, maturity_, dated_, first_, last_, second_;
  int32_t n_coupons_;
  double rate0_;
  std::optional<double> rate1_;
};

// The working quantities of one build.
struct build {
  // Redemption, face, factor from a yearly percentage to a per-unit coupon, days in the year and
  // days in the current period. At frequency 2, k is 0.005, so a rate of 6 pays 0.03 per unit.
  double R = 0, F = 0, k = 0, Y = 0, L = 0;
  // Days accrued up to settlement, and days from settlement to the next payment.
  int32_t A = 0, D2 = 0;
  // Apart from a2, which stays BD_NONE until a branch supplies an alternative accrued fraction,
  // these are fractions of a period: accrued, cut off by the accrual start, left before the next
  // coupon, time of the first flow, then the coupon factors of the first and last flows and the
  // length of the last period.
  double a = 0, s = 0, a2 = BD_NONE, f = 0, t0 = 1, c1 = 1, cn = 1, tn = 1;
  int32_t N0 = 0, odd_last_count = 0;
  // Fractions of the plain schedule, kept because the odd-period functions overwrite f and a.
  double f0 = 0, a0 = 0;
  bd_date P, Q;
  int32_t method = 3, eom = 0;
  // The first flag means settlement lies inside the odd second period, which is then treated as an
  // odd first one; the second means that period is still wholly ahead.
  bool odd2_as_first = false, odd2_later = false;
  int32_t n_odd2 = 0;
};

// The start is included and the end excluded, so a settlement on a coupon date belongs to the
// period it opens and adjoining periods never both claim a date.
bool in_period(bd_date x, bd_date u, bd_date v) { return bd_on_or_after(x, u) && bd_before(x, v); }

// The result is used as a divisor, so a length of zero or less becomes 1.
double length_or_one(int32_t freq, int32_t basis, bd_date u, bd_date v) {
  const double l = bd_period_length(freq, basis, u, v);
  return l > 0.0 ? l : 1.0;
}

// The previous and next coupon dates, days and period of the plain schedule (no odd periods).
void plain_period(bd *b, build &w, bd_date first) {
  const int32_t basis = b->bd_basis;
  const bd_date settle = bd_settle(b).get(), dated = bd_dated(b).get();
  int32_t d1 = 0;
  days_in_curcoup(b, &d1, &w.D2);
  w.P = bd_prev_coupon(b, settle);
  // The date goes in holding the maturity and is replaced by the next coupon date.
  w.Q = bd_maturity(b).get();
  bd_next_coupon(b, w.Q);
  w.L = bd_period_length(b->bd_freq, basis, w.P, w.Q);
  w.A = d1;
  bd_date start = w.P;
  // The dated date has been moved to the first coupon date here, so accrual counts from the start
  // of the odd second period. The variable start follows whichever date A is counted from, because
  // the accrual-start fraction below is measured from it.
  if (w.odd2_as_first && bd_valid(dated)) {
    w.A = bd_days(dated, settle, basis), start = dated;
  } else if (bd_valid(dated) && (!bd_valid(first) || bd_after(first, settle)) &&
             bd_days(dated, settle, basis) < w.L) {
    w.A = bd_days(dated, settle, basis), start = dated;
  } else if (bd_valid(first) && bd_before(first, settle) && bd_on_or_after(first, w.P) &&
             bd_days(first, settle, basis) < w.L) {
    w.A = bd_days(first, settle, basis), start = first;
  }
  // An accrual start 30 days after start in a 180-day period gives s = 1/6, which build_flows
  // later takes off the accrued fraction.
  const bd_date accst = bd_accrual_start(b).get();
  if (bd_valid(accst) && bd_on_or_before(accst, settle) && bd_days(accst, settle, basis) < w.L)
    w.s = bd_days(start, accst, basis) / w.L;
}

// Measures the first period in regular periods counted back from the first coupon date. It
// replaces the accrued days, fractions and first coupon factor that plain_period left, but still
// reads P from it.
void odd_first_period(bd *b, build &w) {
  const int32_t basis = b->bd_basis, freq = b->bd_freq;
  const bd_date settle = bd_settle(b).get(), dated = bd_dated(b).get(), first = bd_first_coupon(b).get();
  const bd_schedule sch = bd_regular_schedule(b);
  const bd_date q1 = bd_step_back(bd_prev_coupon(b, first), freq, sch.keep_day, sch.pay_day);
  // A long first period is split into regular ones. With 180-day periods, 30-day months, a dated
  // date of 1 April, settlement on 1 May and a first coupon on the next 1 January, c1 is 1 +
  // 90/180 = 1.5, the accrued part 30/180, and t0 is one whole period plus 60/180.
  if (bd_on_or_after(q1, dated)) {
    w.A = 0, w.a = 0, w.c1 = 0;
    int32_t whole = 0;
    bd_date u = q1, v = first;
    while (bd_valid(u) && bd_before(dated, v)) {
      const double lq = length_or_one(freq, basis, u, v);
      const bool dated_in = in_period(dated, u, v);
      const int32_t part = dated_in ? bd_days(dated, v, basis) : bd_days(u, v, basis);
      int32_t accrued = part;
      if (in_period(settle, u, v)) {
        w.D2 = bd_days(settle, v, basis), w.L = lq;
        accrued = dated_in ? bd_days(dated, settle, basis) : bd_days(u, settle, basis);
      } else if (bd_before(settle, u)) {
        // This period lies wholly after settlement: it accrues nothing yet but adds a full period
        // to the time of the first flow.
        accrued = 0, ++whole;
      }
      w.A += accrued, w.a += accrued / lq, w.c1 += part / lq;
      v = u;
      u = bd_step_back(u, freq, sch.keep_day, sch.pay_day);
    }
    w.f = w.D2 / w.L;
    w.t0 = whole + w.f;
  } else {
    w.A = bd_days(dated, settle, basis);
    // At least one day, so the time to the first flow cannot be zero.
    w.D2 = std::max(1, bd_days(settle, first, basis));
    w.L = length_or_one(freq, basis, q1, first);
    w.a = w.A / w.L;
    // A short first period pays its share only: 60 days of a 180-day period give a factor of 1/3.
    w.c1 = bd_days(dated, first, basis) / w.L;
    w.t0 = w.f = w.D2 / w.L;
  }
  const bd_date accst = bd_accrual_start(b).get();
  if (bd_valid(accst) && bd_on_or_before(accst, settle)) w.s = bd_days(dated, accst, basis) / w.L;
  // The alternative fraction counts from the plain previous coupon date, not from the dated date.
  if (w.method == 1) w.a2 = bd_days(w.P, settle, basis) / w.L;
}

// Settlement before the last regular coupon date: the current period and the last period's
// coupon and length fractions.
void odd_last_ahead(bd *b, build &w) {
  const int32_t basis = b->bd_basis, freq = b->bd_freq;
  const bd_date settle = bd_settle(b).get(), last = bd_last_regular(b).get(), maturity = bd_maturity(b).get();
  const bd_date prev = bd_prev_coupon(b, settle);
  // While settlement is still inside an odd first period, the values set by odd_first_period must
  // stand, so this block is skipped.
  if (!valid_odd_first(b) || bd_on_or_after(prev, bd_first_coupon(b).get())) {
    bd_date next = maturity;
    bd_next_coupon(b, next);
    // The plain period of the build runs back from the maturity and does not exist under an
    // odd last period; the accrual fraction takes the length of the period settlement is in.
    w.L = length_or_one(freq, basis, prev, next);
    w.D2 = bd_days(settle, next, basis);
    w.A = bd_days(prev, settle, basis);
    w.a = w.A / w.L;
    // The two forms differ when the days before and after settlement do not add up to the period
    // length.
    w.f = b->bd_first_frac_by_days ? bd_days(settle, next, basis) / w.L : 1.0 - w.a;
    w.t0 = w.f;
    if (w.method == 1) w.a2 = w.a;
  }
  int32_t m, d, y;
  // The count is kept for flow_count; the date written to m, d and y is not used.
  w.odd_last_count = prev_coupdate(b, settle.m, settle.d, settle.y, &m, &d, &y);
  const bd_date z = bd_step_back(maturity, freq, w.eom, maturity.d);
  // A regular period back from the maturity that starts after the last regular date means a long
  // last period. With 180-day periods, 30-day months, a last regular date of 1 January and
  // maturity on 1 October, one whole period and 90/180 of another give cn = tn = 1.5.
  if (bd_after(z, last)) {
    w.cn = 0;
    int32_t whole = 0;
    double part_kept = 0.0, length_kept = 1.0;
    bd_date u = z, v = maturity;
    while (bd_valid(u) && bd_after(v, last)) {
      const double lq = length_or_one(freq, basis, u, v);
      double part;
      if (in_period(last, u, v)) {
        part = bd_days(last, v, basis), part_kept = part, length_kept = lq;
      } else {
        part = bd_days(u, v, basis), ++whole;
      }
      w.cn += part / lq;
      v = u;
      u = bd_step_back(u, freq, w.eom, maturity.d);
    }
    w.tn = whole + part_kept / length_kept;
  } else {
    // The last period is regular or short, so one division gives both the coupon factor and the
    // length; a regular one gives 1.
    w.cn = w.tn = bd_days(last, maturity, basis) / length_or_one(freq, basis, z, maturity);
  }
}

// Settlement on or after the last regular coupon date: the period that runs to maturity.
void odd_last_current(bd *b, build &w) {
  const int32_t basis = b->bd_basis, freq = b->bd_freq;
  const bd_date settle = bd_settle(b).get(), last = bd_last_regular(b).get(), maturity = bd_maturity(b).get();
  bd_date q2;
  next_coupdate_oddlast(b, &q2.m, &q2.d, &q2.y);
  w.odd_last_count = 1;
  // The period runs for at least one regular step, so it is walked forward from the last regular
  // date. With 180-day periods, 30-day months, settlement 1 March and maturity 1 October after a 1
  // January date, c1 is 1.5 and t0 is 120/180 + 90/180.
  if (bd_on_or_before(q2, maturity)) {
    w.A = 0, w.a = 0, w.c1 = 0;
    int32_t whole = 0;
    double final_part = 0.0, final_length = 0.0;
    bool settle_in_final = false;
    for (bd_date u = last; bd_valid(u) && bd_before(u, maturity);
         u = bd_step_forward(u, freq, b->bd_keep_day, last.d)) {
      const bd_date v = bd_step_forward(u, freq, b->bd_keep_day, last.d);
      const bd_date end = bd_before(v, maturity) ? v : maturity;
      const double lq = length_or_one(freq, basis, u, v);
      const int32_t part = bd_days(u, end, basis);
      const bool final = !bd_before(v, maturity);
      int32_t accrued = part;
      if (in_period(settle, u, v)) {
        w.D2 = bd_days(settle, end, basis), w.L = lq, accrued = bd_days(u, settle, basis);
        settle_in_final = final;
      } else if (bd_before(settle, u)) {
        accrued = 0;
        if (!final) ++whole;
      }
      if (final) final_part = part, final_length = lq;
      w.A += accrued, w.a += accrued / lq, w.c1 += part / lq;
      // Stops the walk if a step fails or does not move forward, which would otherwise loop
      // without end.
      if (!bd_valid(v) || !bd_after(v, u)) break;
    }
    // When settlement is already in the final piece, D2 runs to the maturity and a tail would
    // count those days twice.
    const double tail = settle_in_final || final_length < 1e-5 ? 0.0 : final_part / final_length;
    w.t0 = w.D2 / w.L + whole + tail;
    w.f = w.D2 / w.L;
  } else {
    w.L = bd_period_length(freq, basis, last, q2);
    w.A = bd_days(last, settle, basis);
    w.c1 = bd_days(last, maturity, basis) / w.L;
    w.D2 = std::max(1, bd_days(settle, maturity, basis));
    w.a = w.A / w.L;
    w.t0 = w.f = w.D2 / w.L;
  }
  // The alternative fraction is the plain schedule's, already net of the accrual start.
  if (w.method == 1) w.a2 = w.a0;
}

// Adjusts the accrued fraction for method and market, then turns it into money. The adjusted
// fractions matter beyond the accrued interest, since build_flows may derive the first period
// fraction from them.
void accrued_interest(bd *b, build &w, double rate) {
  const int32_t basis = b->bd_basis;
  const bd_date settle = bd_settle(b).get(), dated = bd_dated(b).get();
  const bool a2_set = w.a2 != BD_NONE;
  auto grow = [&](double by) {
    w.a += by;
    // BD_NONE is a marker, so adding to it would make an unset fraction look set.
    if (w.a2 != BD_NONE) w.a2 += by;
  };
  if (w.method == 2) {
    w.a = w.a0;
    if (!a2_set) w.a2 = w.a;
  }
  if ((b->bd_market == 24 || b->bd_market == 50) &&
      (valid_odd_first(b) || (bd_valid(dated) && bd_on_or_after(dated, w.P))) && bd_after(settle, dated)) {
    // One extra day accrues, and the first coupon factor grows by the same day so that coupon and
    // accrued interest stay consistent.
    grow(1.0 / w.L);
    w.c1 += 1.0 / w.L;
    ++w.A;
  }
  if (b->bd_market == 42 && (!bd_valid(dated) || bd_before(dated, settle))) {
    grow(1.0 / w.L);
    ++w.A;
  }
  // The accrued interest supplied in the record is kept; only the fractions above were needed.
  if (b->bd_recalc == 4) return;
  double per_unit;
  if (b->bd_calc_type == BD_INTEREST_AT_MATURITY) {
    w.A = bd_days(dated, settle, basis);
    // Simple interest from the dated date: 90 days at 4 over a 360-day year is 1 per 100 of face.
    per_unit = w.A * rate / w.Y;
  } else {
    per_unit = w.a * rate / b->bd_freq;
  }
  // Rounding applies to the amount per 100 of face, before scaling. Half a period at 6 with
  // frequency 2 is 1.5, or 15 on a face of 1000.
  b->bd_accrued = bd_round_fract(per_unit, b->bd_accrued_round) * w.F / 100.0;
  const double a2 = w.a2 != BD_NONE ? w.a2 : w.a;
  if (w.method == 1) b->bd_accrued_alt = a2 * rate * w.F * w.k;
  else if (b->bd_market == 26 && valid_odd_first(b)) b->bd_accrued_alt = b->bd_accrued;
  if (b->bd_market == 43) {
    b->bd_accrued_alt = a2 * rate * w.F * w.k;
    // Days over 182.5 replace the period fraction, and from day 183 the count is held at 181.5. At
    // 6 with frequency 2 and face 100, 100 days give about 1.644, and 183 or more about 2.984.
    b->bd_accrued = w.A < 183 ? (w.A / 182.5) * rate * w.F * w.k : rate * (181.5 / 182.5) * w.F * w.k;
  }
  b->bd_accrued_days = w.A;
}

int32_t flow_count(bd *b, const build &w) {
  const bool first = valid_odd_first(b), last = valid_odd_last(b);
  // The order of the tests matters: a count taken while the odd second date was still in the
  // record wins over the others, and method 1 keeps the plain count when the first period is odd.
  if (w.odd2_later) return w.n_odd2;
  if (w.method == 1 && first) return w.N0;
  if (w.method != 1 && (first || last)) return n_coups(b);
  if (w.method == 1 && last) return w.odd_last_count;
  return w.N0;
}

// Returns the principal paid with flow i. B is the balance before the flow and G the interest
// being capitalised, which a negative sinking amount increases for the caller as well.
double repayment(bd *b, const build &w, int32_t i, int32_t n, double B, double &G) {
  const double R = w.R, F = w.F;
  if (!b->bd_sink_amounts) {
    if (i != n - 1) return 0.0;
    if (R == BD_ALL_OUTSTANDING) return B + G;
    // Capitalised growth is repaid on top of the redemption: face 100, redemption 102 and 110 owed
    // give 112.
    return b->bd_n_cap_rates > 0 ? R + (B + G - F) : R;
  }
  const double e = b->bd_sink_amounts[i];
  if (e < -kTiny && e != BD_ALL_OUTSTANDING) G += -e;
  if (i != n - 1) return e >= -kTiny ? e : 0.0;
  const double owed = B + G;
  if (R == BD_ALL_OUTSTANDING || e == BD_ALL_OUTSTANDING) return owed;
  // A final amount below what is owed stands as given unless the balance has grown past the face,
  // in which case the growth is added.
  if (e >= kTiny && e <= owed - kTiny) return owed <= F + kTiny ? e : e + (owed - F);
  if (e > owed - kTiny) return e;
  // No final amount was given, so the remaining balance is paid with the premium: 60 owed at a
  // redemption of 102 on face 100 gives 62.
  if (e < kTiny && R >= F - kTiny) return owed + (R - F);
  return R;
}

// The resets of a coupon period with several of them: the next reset date and the count of
// resets passed, which indexes the coupon vector.
struct reset_cursor {
  reset_walk walk;
  bd_date next;
  int32_t j = 0;
};

// The first reset date after settlement, else the next coupon date.
reset_cursor first_reset(bd *b, bd_date q) {
  const bd_date settle = bd_settle(b).get();
  bd_date r = bd_next_reset(b);
  if (!bd_reset_ahead(b)) return {bd_resets_from(b, q), q};
  const reset_walk walk = bd_resets_from(b, r);
  // The date found may lie several resets ahead, so it is walked back to the earliest one still
  // after settlement.
  for (bd_date back = walk.back(r); bd_valid(back) && bd_after(back, settle); back = walk.back(back)) r = back;
  return {walk, r};
}

// The coupon per unit of a period from p to di: each reset sub-period from `from` at its own
// rate for its days in the period; a sub-period running past di counts up to di, and the rest
// of it opens the next period at the same rate.
double multi_reset_per_unit(bd *b, const build &w, reset_cursor &rc, bd_date from, bd_date p, bd_date di) {
  const int32_t basis = b->bd_basis;
  const double period = bd_days(p, di, basis);
  auto part = [&](bd_date a, bd_date c) {
    // Once the coupon vector runs out, its last rate continues.
    const double rate = b->bd_coupons[std::clamp(rc.j, 0, std::max(b->bd_n_coupons, 1) - 1)];
    if (b->bd_market == kDailyInterestMarket) return rate / 100.0 * bd_days(a, c, basis) / orvex_daysyr(a.y, basis);
    return period > 0.0 ? rate * w.k * bd_days(a, c, basis) / period : 0.0;
  };
  double sum = 0.0;
  bd_date cur = from;
  // The cursor is shared between flows, so periods must be handled once each and in date order.
  // With frequency 2, rates 4 then 6 and a reset 60 days into 180, the sum is 0.00667 + 0.02.
  while (bd_valid(rc.next) && bd_on_or_before(rc.next, di)) {
    // A reset at or before the current date earns nothing here but still advances to the next
    // rate.
    if (bd_after(rc.next, cur)) sum += part(cur, rc.next), cur = rc.next;
    ++rc.j;
    rc.next = rc.walk.forward(rc.next);
  }
  return sum + part(cur, di);
}

// Builds the n flows in order, carrying the outstanding balance B from one to the next. It relies
// on the coupon vector being filled up to n entries.
void flow_loop(bd *b, build &w, int32_t n) {
  const bd_date settle = bd_settle(b).get();
  const bool odd = valid_odd_first(b) || valid_odd_last(b);
  const double t = b->bd_tax_rate;
  bd_date p = bd_prev_coupon(b, settle);
  double B = w.F;
  const bool multi = b->bd_multi_reset != 0;
  reset_cursor resets;
  if (multi) {
    bd_date q = bd_maturity(b).get();
    bd_next_coupon(b, q);
    // Interest is counted by days from settlement, so a first coupon factor would scale it twice.
    resets = first_reset(b, q), w.c1 = 1.0;
  }
  // The coupon date after P takes a walk along the schedule; only daily interest, times by days
  // and several resets a period read it.
  const bool needs_dates = b->bd_market == kDailyInterestMarket || b->bd_time_by_days || multi;
  for (int32_t i = 0; i < n; ++i) {
    bd_date di = p;
    if (needs_dates) {
      // The next coupon is searched from the settlement date in the record, so that date is moved
      // to the period start and put back at once.
      bd_settle(b).set(p);
      di = bd_maturity(b).get();
      bd_next_coupon(b, di);
      bd_settle(b).set(settle);
    }
    const double r = b->bd_coupons[i];
    double g = b->bd_n_cap_rates > 0 && b->bd_cap_rates
                   ? b->bd_cap_rates[std::min(i, b->bd_n_cap_rates - 1)] : 0.0;
    double per_unit, c1 = w.c1, cn = w.cn;
    if (b->bd_market == kDailyInterestMarket) {
      const double yp = orvex_daysyr(p.y, b->bd_basis), days = bd_days(p, di, b->bd_basis);
      per_unit = r / 100.0 * days / yp;
      g = g / 100.0 * days / yp;
      if (b->bd_recalc != 2) b->bd_times[i] = i == 0 ? bd_days(settle, di, b->bd_basis) / yp : days / yp;
      // The day count already reflects the true length of each period, so the odd-period factors
      // must not apply.
      c1 = cn = 1.0;
    } else {
      const double l = bd_average_length(b->bd_freq, b->bd_basis, p);
      per_unit = r * w.k;
      g *= w.k;
      if (b->bd_recalc != 2) {
        if (b->bd_time_by_days) b->bd_times[i] = bd_days(settle, di, b->bd_basis) / l;
        else b->bd_times[i] = n > 1 && i == n - 1 ? w.t0 + (i - 1) + w.tn : w.t0 + i;
      }
    }
    if (multi) {
      per_unit = multi_reset_per_unit(b, w, resets, i == 0 ? settle : p, p, di);
      // The interest before settlement is the accrued interest given with the record.
      if (i == 0 && b->bd_recalc == 4) per_unit += b->bd_accrued / w.F;
    }
    // Tax reduces the coupon only; capitalised interest and principal are left whole.
    if (t > 0.0) per_unit *= 1.0 - t;
    if (b->bd_recalc != 3) {
      double coupon = per_unit * B, G = g * B;
      if (i == 0 && (n > 1 || odd)) coupon *= c1, G *= c1;
      if (i == n - 1) coupon *= cn;
      // Must come before the balance update, since a negative sinking amount changes G.
      const double rep = repayment(b, w, i, n, B, G);
      if (b->bd_balance) b->bd_balance[i] = B;
      if (b->bd_principal) b->bd_principal[i] = rep;
      if (b->bd_interest) b->bd_interest[i] = coupon;
      b->bd_flows[i] = coupon + rep;
      // Capitalised interest joins the balance that earns the next coupon: 100 with 2 capitalised
      // and nothing repaid becomes 102.
      B = B - rep + G;
    }
    p = di;
  }
}

// Replaces the single flow made by flow_loop. Interest runs from the dated date while time runs
// from settlement, in years: 180 days at 4 over a 360-day year pays 102 on a face of 100.
void interest_at_maturity_flow(bd *b, const build &w) {
  const bd_date settle = bd_settle(b).get(), maturity = bd_maturity(b).get(), dated = bd_dated(b).get();
  if (b->bd_recalc != 2) b->bd_times[0] = bd_days(settle, maturity, b->bd_basis) / w.Y;
  if (b->bd_recalc != 3) {
    const double flow = w.F + bd_days(dated, maturity, b->bd_basis) / w.Y * b->bd_coupons[0] * w.F / 100.0;
    b->bd_flows[0] = flow;
    if (b->bd_balance) b->bd_balance[0] = w.F;
    if (b->bd_principal) b->bd_principal[0] = w.F;
    if (b->bd_interest) b->bd_interest[0] = flow - w.F;
  }
  if (b->bd_pay_dates) b->bd_pay_dates[0] = bd_serial(maturity);
}

void single_maturity_flow(bd *b, const build &w) {
  const double amount = w.R == BD_ALL_OUTSTANDING ? w.F : w.R;
  b->bd_flows[0] = amount;
  // Settlement is on the maturity date, so the true time would be zero; one period is stored
  // instead.
  b->bd_times[0] = 1.0;
  if (b->bd_principal) b->bd_principal[0] = amount;
  if (b->bd_interest) b->bd_interest[0] = 0.0;
  if (b->bd_balance) b->bd_balance[0] = w.F;
  if (b->bd_pay_dates) b->bd_pay_dates[0] = bd_serial(bd_maturity(b).get());
  b->bd_n_flows = 1;
}

// Perpetual bonds: 360 coupons on from the previous coupon date stand for the endless stream.
bool set_perpetual_maturity(bd *b, build &w) {
  if (b->bd_maturity_month == 0 || b->bd_maturity_day == 0) return false;
  // A maturity just past settlement gives the schedule functions a valid anchor for finding the
  // previous coupon date; the real end date is set below.
  b->bd_maturity_year = b->bd_settle_year + 1;
  const bd_date p = bd_prev_coupon(b, bd_settle(b).get());
  bd_date m = p;
  for (int32_t i = 0; i < kPerpetualCoupons; ++i) m = bd_step_forward(m, b->bd_freq, w.eom, p.d);
  bd_maturity(b).set(m);
  // The distant last flow pays its coupon only, with no principal.
  w.R = 0.0;
  return true;
}

int32_t build_flows(bd *b, build &w) {
  // Must exist before the first change to the record, so that each return below restores it.
  saved_terms saved(b);
  const bd_date settle = bd_settle(b).get();
  if (valid_odd_second(b)) {
    const bd_date first = bd_first_coupon(b).get(), second = bd_second_coupon(b).get();
    // The first coupon is already paid, so the dates shift along by one and the odd second period
    // is handled by the odd-first code.
    if (bd_on_or_after(settle, first) && bd_before(settle, second)) {
      bd_dated(b).set(first);
      bd_first_coupon(b).set(second);
      w.odd2_as_first = true;
    } else if (bd_before(settle, first)) {
      // Counted before the second coupon date is cleared below.
      w.n_odd2 = n_coups(b);
      w.odd2_later = true;
    }
    bd_second_coupon(b).set({});
  }
  if (b->bd_market == kPerpetualMarket && !set_perpetual_maturity(b, w)) return 1;
  const bd_date maturity = bd_maturity(b).get();
  if ((valid_odd_last(b) && !bd_month_end(bd_last_regular(b).get())) ||
      (bd_valid(maturity) && !bd_month_end(maturity)))
    w.eom = 1;
  if (!bd_valid(bd_exdiv(b).get())) bd_exdiv(b).set({});
  b->bd_exdiv_applied = 0;
  if (b->bd_recalc != 4) b->bd_accrued = 0.0, b->bd_accrued_days = 0;
  // Leaves before the period arithmetic, which has no period to divide by here.
  if (bd_same(settle, maturity)) {
    single_maturity_flow(b, w);
    return 0;
  }
  w.method = b->bd_odd_method;
  if (b->bd_market == 19 && w.method == 1 && valid_odd_last(b) && bd_after(settle, bd_last_regular(b).get()))
    w.method = 3;

  const bd_date first = bd_first_coupon(b).get(), last = bd_last_regular(b).get();
  // The odd dates are hidden so that the schedule functions see a plain schedule, then restored
  // for the odd-period functions; the first coupon date is therefore passed as an argument.
  bd_first_coupon(b).set({});
  bd_last_regular(b).set({});
  plain_period(b, w, first);
  w.a = w.A / w.L;
  w.f = b->bd_first_frac_by_days ? w.D2 / w.L : 1.0 - w.a;
  const int32_t ex = handle_exdividend(b, w.D2, w.L);
  w.t0 = w.f;
  // Saved now because the odd-period functions overwrite these values, while method 1 and
  // flow_count still need them.
  w.N0 = b->bd_n_flows, w.f0 = w.f, w.a0 = w.a - w.s;
  bd_first_coupon(b).set(first);
  bd_last_regular(b).set(last);

  if (valid_odd_first(b)) odd_first_period(b, w);
  if (valid_odd_last(b)) {
    if (bd_before(settle, last)) odd_last_ahead(b, w);
    else odd_last_current(b, w);
  }
  const bd_date accst = bd_accrual_start(b).get();
  if (bd_valid(accst)) {
    if (bd_on_or_after(accst, settle)) {
      w.A = 0, w.a = 0;
    } else {
      w.a -= w.s;
      w.A -= bd_days(bd_dated(b).get(), accst, b->bd_basis);
    }
  }
  const double rate = b->bd_accrual_coupon == BD_NONE ? b->bd_coupons[0] : b->bd_accrual_coupon;
  if (!b->bd_exdiv_applied && !b->bd_multi_reset) {
    accrued_interest(b, w, rate);
  } else if (b->bd_exdiv_applied && ex) {
    const double old = b->bd_coupons[0];
    // The next coupon does not go to the buyer. If the bond has a single rate, it moves to the
    // second entry so that the fill further down repeats the real rate and not zero.
    b->bd_coupons[0] = 0.0;
    if (b->bd_n_coupons < 2 && bd_fits(b, 2)) b->bd_n_coupons = 2, b->bd_coupons[1] = old;
  }
  const double t = b->bd_tax_rate;
  if (t > 0.0 && b->bd_recalc != 4) {
    b->bd_accrued *= 1.0 - t;
    if (b->bd_accrued_alt != BD_NONE) b->bd_accrued_alt *= 1.0 - t;
  }
  // Tax on the issue discount comes off the redemption: issued at 95 with a tax rate of 0.2, it
  // falls by 1.
  if (b->bd_market == 42 && t > 0.0 && b->bd_issue_price > 0.0 && b->bd_issue_price < 100.0)
    w.R -= (100.0 - b->bd_issue_price) * t;

  int32_t n = flow_count(b, w);
  if (b->bd_calc_type == BD_INTEREST_AT_MATURITY) b->bd_discounting = 1, n = 1, b->bd_freq = 1;
  // The capacity check must precede the writes below, which run up to n entries.
  if (n < 1 || !bd_fits(b, n)) return 1;
  b->bd_n_flows = n;
  if (b->bd_sink_amounts && (b->bd_n_sink >= 1 || b->bd_sink_freq >= 1)) {
    if (bond_sink(b)) return 1;
  } else if (b->bd_sink_amounts) {
    // With no sinking schedule to expand, the whole redemption is placed on the last flow.
    std::fill(b->bd_sink_amounts, b->bd_sink_amounts + n, 0.0);
    b->bd_sink_amounts[n - 1] = w.R;
  }
  // The last known rate serves the remaining flows. This comes after the ex-dividend step, which
  // may have added an entry.
  std::fill(b->bd_coupons + std::min(b->bd_n_coupons, n), b->bd_coupons + n, b->bd_coupons[b->bd_n_coupons - 1]);
  // Method 1 treats odd periods as regular for timing and pays a full first coupon, undoing the
  // factors set earlier.
  if (w.method == 1 && (valid_odd_first(b) || valid_odd_last(b))) {
    w.f = b->bd_first_frac_by_days ? w.f0 : 1.0 - (w.a2 != BD_NONE ? w.a2 : w.a);
    w.t0 = w.f;
    w.c1 = 1.0;
    if (valid_odd_first(b) && valid_odd_last(b) && bd_same(first, last)) w.cn = w.tn = 1.0;
  }
  if (b->bd_market == 24) {
    // The last period is lengthened or shortened by the maturity's distance from day 20: day 25 in
    // a 180-day period adds 5/180.
    w.cn += (maturity.d - 20) / w.L;
    w.tn += (maturity.d - 20) / w.L;
  }
  flow_loop(b, w, n);
  b->bd_first_frac = w.f;
  b->bd_days_to_next = w.D2;
  if (b->bd_calc_type == BD_INTEREST_AT_MATURITY) interest_at_maturity_flow(b, w);
  // The later steps need the record's own dates, above all the second coupon date for the
  // odd-second adjustment. The maturity stays as moved until this function returns.
  saved.put_back_dates();
  if (w.odd2_later) bd_adjust_cf_for_odd_second(b);
  else if (b->bd_pay_dates && b->bd_calc_type != BD_INTEREST_AT_MATURITY) bd_fill_vpaydates(b, b->bd_pay_dates);
  bond__timewt(b);
  const bd_date s = bd_settle(b).get(), m = bd_maturity(b).get();
  // A first flow with practically no time left is given one period, so later discounting does not
  // meet a zero time.
  if (b->bd_times[0] < 1e-7 && orvex_daydiff(s.m, s.d, s.y, m.m, m.d, m.y, b->bd_yield_basis) < 2)
    b->bd_times[0] = 1.0;
  return 0;
}

} // namespace

// Returns 0 on success and 1 when no flows could be built. Bills are handed to bill__price with
// the first coupon entry as their rate, which builds their single flow as well.
extern "C" int32_t bond__calcflows(bd *b) {
  if (!b) return 1;
  bd_clear_message();
  if (b->bd_calc_type == BD_COUPON_BOND && b->bd_freq < 1) return 1;
  if (b->bd_calc_type == BD_DISCOUNT_BILL) {
    if (!b->bd_coupons) return 1;
    bill__price(b, b->bd_coupons[0]);
    return 0;
  }
  const bd_date settle = bd_settle(b).get(), maturity = bd_maturity(b).get();
  // A matured bond has its flow count and accrued interest cleared, so a caller ignoring the
  // return value does not read old flows. A perpetual bond passes, since its maturity is replaced
  // during the build.
  if (bd_before(maturity, settle) && b->bd_market != kPerpetualMarket) {
    b->bd_n_flows = 0, b->bd_accrued = 0.0, b->bd_accrued_days = 0;
    return 1;
  }
  if (!b->bd_times || !b->bd_coupons || !b->bd_flows || b->bd_n_coupons < 1 || b->bd_tax_rate > 0.9999 ||
      !bd_fits(b, b->bd_n_coupons) || !bd_fits(b, 1))
    return 1;
  // Zero keeps the existing flows as they are. Further on, 2 keeps the times, 3 the amounts and 4
  // the accrued interest.
  if (b->bd_recalc == 0) return 0;
  build w;
  w.R = b->bd_redemption;
  w.F = b->bd_face;
  w.k = 1.0 / ((b->bd_freq < 1 ? 1 : b->bd_freq) * 100.0);
  w.Y = orvex_daysyr(settle.y, b->bd_basis);
  w.eom = b->bd_keep_day;
  if (build_flows(b, w)) return 1;
  // These adjustments work on finished flows, so they follow a successful build, part payments
  // first and indexation second.
  if (b->bd_n_partpaid > 0) bond_partly_paid(b);
  if (b->bd_n_index > 0 && b->bd_index && b->bd_base_index > 1e-5) bd_cf_index_adjust(b);
  return 0;
}
