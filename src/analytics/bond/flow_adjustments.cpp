// Adjustments of a bond's built cash flows: flow times under the yield basis and for payments
// moved to business days, the second flow of an odd second coupon period, the coupons and
// unpaid instalments of a partly-paid bond, the index ratio of an index-linked bond, and the
// withholding-tax refund that belongs to a flow at a yield.
#include <algorithm>
#include <cmath>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/bond_record.h"
#include "analytics/bond/coupon_schedule.h"
#include "util/coupon_dates.h"
#include "util/daycount.h"
#include "util/restore_on_exit.h"

namespace {

int32_t frequency_of(const bd *b) { return b->bd_freq == 0 ? 1 : b->bd_freq; }

// The month-end choice passed to bd_step_back: true as soon as the last regular date of an odd
// last period, or the maturity, is not a month end. Only when neither decides does the record's
// own flag count.
bool eom_switch(bd *b) {
  if (valid_odd_last(b) && !bd_month_end(bd_last_regular(b).get())) return true;
  const bd_date maturity = bd_maturity(b).get();
  if (bd_valid(maturity) && !bd_month_end(maturity)) return true;
  return b->bd_keep_day != 0;
}

} // namespace

// Rewrites the flow times by walking the coupon dates. Settlement is moved onto each coupon date
// in turn so that bd_next_coupon yields the following one, and bd_basis holds the yield basis
// meanwhile. Both are put back on exit, while a negative bd_yield_basis stays filled in with the
// basis.
extern "C" void bond__timewt(bd *b) {
  if (b->bd_recalc == 2) return;
  if (b->bd_pay_bday <= 0 && (b->bd_yield_basis < 0 || b->bd_yield_basis == b->bd_basis)) return;
  if (b->bd_yield_basis < 0) b->bd_yield_basis = b->bd_basis;
  const int32_t yb = b->bd_yield_basis, m = frequency_of(b);
  cm_restore_on_exit<int32_t> keep_basis(b->bd_basis);
  bd_restore_date keep_settle(bd_settle(b));
  // The true settlement date, needed as a copy because the record's own date moves with the walk.
  const bd_date settle = keep_settle.saved();
  b->bd_basis = yb;
  bd_date next = bd_maturity(b).get();
  const int32_t n = bd_next_coupon(b, next);
  bd_date prev = bd_prev_coupon(b, settle);
  const bool business = b->bd_pay_bday > 0;
  double f = 0.0;
  for (int32_t i = 0; i < n && i < b->bd_n_flows; ++i) {
    const double lq = b->bd_time_by_days ? bd_average_length(m, yb, prev) : bd_period_length(m, yb, prev, next);
    bd_date pay = next;
    if (business) pay = bd_from_serial(date_of_next_bday(next.m, next.d, next.y, b->bd_n_holidays, b->bd_holidays, 0));
    if (i == 0)
      f = b->bd_first_frac_by_days ? bd_days(settle, pay, yb) / lq : 1.0 - bd_days(prev, settle, yb) / lq;
    // Counted by days, each time runs straight from settlement to the payment; otherwise it is the
    // first fraction plus one per coupon.
    if (b->bd_time_by_days) {
      b->bd_times[i] = bd_days(settle, pay, yb) / lq;
    } else {
      // With business-day payments on an unchanged basis the times already built stand, and only
      // the delay is added below. A payment moved 2 days in a 180-day period adds 2 / 180 = 0.011.
      if (!business || yb != keep_basis.kept()) b->bd_times[i] = i + f;
      if (business) b->bd_times[i] += bd_days(next, pay, yb) / lq;
    }
    if (business && b->bd_pay_dates) b->bd_pay_dates[i] = bd_serial(pay);
    bd_settle(b).set(next);
    prev = next;
    bd_date following = bd_maturity(b).get();
    bd_next_coupon(b, following);
    next = following;
  }
}

// Measures the second period in regular periods, then scales the second flow by that length and
// moves the later flows in time.
extern "C" void bd_adjust_cf_for_odd_second(bd *b) {
  const int32_t keep = eom_switch(b) ? 1 : 0;
  const bd_date first = bd_first_coupon(b).get(), second = bd_second_coupon(b).get();
  const bd_date z = bd_step_back(second, b->bd_freq, keep, second.d);
  double c = 0.0, time_frac;
  // A regular date between the first and second coupon means a long period, walked back from the
  // second coupon. With first coupon 1 October, second 1 July and two 30/360 coupons a year,
  // January to July gives 1 and October to January 90 / 180, so c and time_frac are both 1.5.
  if (bd_after(z, first)) {
    int32_t whole = 0;
    double part_kept = 0.0, length_kept = 1.0;
    bd_date u = z, v = second;
    while (bd_valid(u) && bd_on_or_after(v, first)) {
      // A period length of zero or less would break the division, so it counts as 1.
      double lq = bd_period_length(b->bd_freq, b->bd_basis, u, v);
      if (lq <= 0.0) lq = 1.0;
      double part;
      if (bd_after(first, u)) {
        part = bd_days(first, v, b->bd_basis);
        part_kept = part, length_kept = lq;
      } else {
        part = bd_days(u, v, b->bd_basis);
        ++whole;
      }
      c += part / lq;
      v = u;
      u = bd_step_back(u, b->bd_freq, keep, second.d);
    }
    time_frac = whole + part_kept / length_kept;
  } else {
    // A short or regular period is a single fraction of one regular period, 1 when the first
    // coupon falls on z.
    double lq = bd_period_length(b->bd_freq, b->bd_basis, z, second);
    if (lq <= 0.0) lq = 1.0;
    c = time_frac = bd_days(first, second, b->bd_basis) / lq;
  }
  if (b->bd_n_flows < 2) return;
  b->bd_times[1] = b->bd_times[0] + time_frac;
  b->bd_flows[1] *= c;
  if (b->bd_principal) b->bd_principal[1] *= c;
  if (b->bd_interest) b->bd_interest[1] *= c;
  bd_fill_vpaydates(b, b->bd_pay_dates);
  // The later times assumed a second period of length 1, so they move by the difference: 0.5 later
  // for a length of 1.5.
  for (int32_t i = 2; i < b->bd_n_flows; ++i) b->bd_times[i] += time_frac - 1.0;
}

namespace {

// The coupon walk of a partly-paid bond: interest runs on the paid-up part of face, which
// grows with each instalment.
struct partpaid_walk {
  bd *b = nullptr;
  double F = 0, q = 0, p = 0, ac = 0, k = 0, y = 365;
  bd_date w, c;
  int32_t j = 0, n = 0;
  // Simple interest on the paid-up share: 90 days of a 360-day year at q 0.06, half paid, on face
  // 100 give 0.75.
  double interest(bd_date from, bd_date to, double paid) const {
    return bd_days(from, to, b->bd_basis) / y * q * paid * F;
  }
  // Flow j's coupon becomes K; its principal part stays.
  void store() const {
    const double principal = b->bd_principal ? b->bd_principal[j] : 0.0;
    b->bd_flows[j] = k + principal;
    if (b->bd_interest) b->bd_interest[j] = k;
  }
  // Once the ex-dividend coupon has been taken out, flow 0 carries no interest and flow i takes
  // coupon i - 1.
  double rate_of(int32_t i) const { return b->bd_coupons[b->bd_exdiv_applied ? i - 1 : i] / 100.0; }
};

// Inserts an unpaid instalment as a new first flow.
void insert_instalment(bd *b, bd_date settle, bd_date when, double amount) {
  // Without room for one more flow the record is left as it was.
  if (!bd_fits(b, b->bd_n_flows + 1)) return;
  // Copies from the back because source and target overlap; vectors the record lacks are skipped.
  // It has to run before bd_n_flows grows, as that count sets the range moved.
  auto shift = [&](auto *v) {
    if (v) std::copy_backward(v, v + b->bd_n_flows, v + b->bd_n_flows + 1);
  };
  shift(b->bd_flows), shift(b->bd_times), shift(b->bd_principal), shift(b->bd_interest), shift(b->bd_balance),
      shift(b->bd_pay_dates);
  ++b->bd_n_flows;
  b->bd_flows[0] = -amount;
  if (b->bd_principal) b->bd_principal[0] = -amount;
  if (b->bd_interest) b->bd_interest[0] = 0.0;
  // Time in coupon periods: 45 days of a 360-day year at two coupons a year is 0.25.
  b->bd_times[0] = bd_days(settle, when, b->bd_basis) / static_cast<double>(orvex_daysyr(when.y, b->bd_basis)) * b->bd_freq;
  if (b->bd_pay_dates) b->bd_pay_dates[0] = bd_serial(when);
}

} // namespace

// Needs the instalments in ascending date order: the first loop runs interest from one to the
// next, and the last loop stops at the first one already paid.
extern "C" void bond_partly_paid(bd *b) {
  const bd_date settle = bd_settle(b).get(), dated = bd_dated(b).get(), first = bd_first_coupon(b).get();
  const int32_t count = b->bd_n_partpaid;
  if (!bd_valid(dated) || count <= 0 || b->bd_issue_price < 1e-5 || !b->bd_partpaid_dates ||
      !b->bd_partpaid_amounts || b->bd_calc_type != BD_COUPON_BOND || (bd_valid(first) && !bd_after(first, settle)))
    return;
  partpaid_walk pw;
  pw.b = b, pw.F = b->bd_face;
  pw.c = bd_maturity(b).get();
  // bd_next_coupon replaces the maturity in pw.c by the next coupon date and returns the coupons
  // left.
  pw.n = bd_next_coupon(b, pw.c);
  const bd_date next = pw.c;
  pw.q = b->bd_exdiv_applied ? 0.0 : b->bd_coupons[0] / 100.0;
  pw.w = dated;
  bool stopped = false;
  for (int32_t i = 0; i < count && !stopped; ++i) {
    const bd_date inst = bd_from_serial(b->bd_partpaid_dates[i]);
    pw.y = orvex_daysyr(inst.y, b->bd_basis);
    // Accrued interest stops at settlement: the first instalment after it adds only the stretch up
    // to settlement, and later ones add nothing because pw.w has passed it.
    if (bd_on_or_before(inst, settle)) pw.ac += pw.interest(pw.w, inst, pw.p);
    else if (bd_before(pw.w, settle)) pw.ac += pw.interest(pw.w, settle, pw.p);
    // The instalment lies beyond the current coupon date, so that coupon is closed and stored, and
    // the next one opens with the interest from the coupon date to the instalment.
    if (bd_after(inst, pw.c)) {
      pw.k += pw.interest(pw.w, pw.c, pw.p);
      pw.store();
      if (pw.j + 1 >= pw.n || pw.j + 1 >= b->bd_n_flows) {
        stopped = true;
      } else {
        ++pw.j;
        pw.q = pw.rate_of(pw.j);
        pw.k = pw.interest(pw.c, inst, pw.p);
        pw.c = bd_step_forward(pw.c, b->bd_freq, b->bd_keep_day, pw.c.d);
      }
    } else {
      pw.k += pw.interest(pw.w, inst, pw.p);
    }
    // The paid share grows only after the interest up to this date was taken at the old share. An
    // amount of 25 on an issue price of 100 adds 0.25.
    pw.w = inst;
    pw.p += b->bd_partpaid_amounts[i] / b->bd_issue_price;
  }
  // After the last instalment the bond counts as fully paid, hence the share of 1.0 for the rest
  // of the period.
  if (!stopped) {
    if (bd_before(pw.w, settle)) pw.ac += pw.interest(pw.w, settle, 1.0);
    if (bd_before(pw.w, pw.c)) pw.k += pw.interest(pw.w, pw.c, 1.0);
    pw.store();
  }
  b->bd_accrued = pw.ac;
  // Going backwards puts each inserted instalment ahead of the later ones, so they end in date
  // order. One due on the next coupon date is netted against flow 0 instead.
  for (int32_t i = count - 1; i >= 0; --i) {
    const bd_date inst = bd_from_serial(b->bd_partpaid_dates[i]);
    if (bd_on_or_before(inst, settle)) break;
    const double amount = b->bd_partpaid_amounts[i] / 100.0 * b->bd_face;
    if (bd_same(inst, next)) {
      b->bd_flows[0] -= amount;
      if (b->bd_principal) b->bd_principal[0] -= amount;
    } else {
      insert_instalment(b, settle, inst, amount);
    }
  }
}

extern "C" void bd_cf_index_adjust(bd *b) {
  if (b->bd_n_index <= 0 || !b->bd_index || b->bd_base_index <= 1e-5) return;
  for (int32_t i = 0; i < b->bd_n_flows; ++i) {
    // Flows past the last index value keep using that value. Index 110 over base 100 turns a flow
    // of 3 into 3.3.
    const double ratio = b->bd_index[i < b->bd_n_index ? i : b->bd_n_index - 1] / b->bd_base_index;
    if (ratio <= 1e-5) continue;
    b->bd_flows[i] *= ratio;
    if (b->bd_principal) b->bd_principal[i] *= ratio;
    if (b->bd_interest) b->bd_interest[i] *= ratio;
    // Accrued interest belongs to the running period, so it takes the first ratio only.
    if (i == 0) b->bd_accrued *= ratio;
  }
}

// Gives 0 when there is no refund or tax, and BD_NONE when the discount factor is practically
// zero, which callers must test before adding.
extern "C" double bd_refund_cash(bd *b, int32_t flow, double yield) {
  const double t = b->bd_tax_rate;
  if (b->bd_refund_pct < 1e-5 || t < 1e-5) return 0.0;
  const int32_t freq = frequency_of(b);
  double c = b->bd_refund_coupon;
  // Without a refund coupon the first non-zero coupon serves as the rate.
  if (c <= 1e-5) {
    for (int32_t i = 0; i < b->bd_n_coupons; ++i) {
      c = b->bd_coupons[i];
      if (c >= 1e-5) break;
    }
  }
  const bd_date settle = bd_settle(b).get();
  const double l = bd_average_length(freq, b->bd_basis, settle);
  const double h = flow == 0 ? (days_till_nextcoup(b) - (b->bd_market == 42 ? 1 : 0)) / l : 1.0;
  // The flow is net of tax, so it is grossed up first: 4.5 net at a rate of 0.1 was 5 gross, with
  // 0.5 withheld.
  const double withheld = (b->bd_interest ? b->bd_interest[flow] : b->bd_flows[flow]) / (1.0 - t) * t;
  double discount_part = 0.0;
  if (b->bd_issue_price > 0.0 && b->bd_issue_price < 100.0) {
    int32_t m = b->bd_n_flows;
    if (bd_valid(bd_dated(b).get())) {
      // Settlement stands on the dated date just for n_coups, so the issue discount is spread over
      // the coupons of the whole life.
      bd_restore_date keep_settle(bd_settle(b));
      bd_settle(b).set(bd_dated(b).get());
      m = n_coups(b);
    }
    discount_part = (100.0 - b->bd_issue_price) * t * h / m /
                    std::pow(std::fabs(1.0 + c / 100.0 / freq), b->bd_n_flows - 1 - flow);
  }
  const double g = 1.0 + yield / 100.0 / freq;
  const double l2 = bd_average_length(freq, b->bd_yield_basis >= 0 ? b->bd_yield_basis : b->bd_basis, settle);
  // Discounts over the refund delay, in periods of the yield basis. The power is taken of the
  // absolute value, since a negative base with a fractional exponent has no real result.
  const double d = g == 0.0 ? 0.0 : std::copysign(std::pow(std::fabs(g), b->bd_refund_delay / l2), g);
  if (std::fabs(d) < 1e-9) return BD_NONE;
  const double growth = 1.0 + b->bd_refund_reinvest / 100.0 * b->bd_refund_delay / 365.0;
  return (discount_part * h / d * growth + withheld * h / d * growth) * b->bd_refund_pct / 100.0;
}
