// Pay-in-kind cash flows: the rows of a PIK schedule (a start date, a cash coupon rate and a
// rate of interest added to the face) become one cash rate and one capitalised rate for each
// remaining coupon period, the rates of a period in which the schedule changes blended by days,
// and the ordinary cash-flow build then makes the flows.
#include <algorithm>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/bond_record.h"
#include "analytics/bond/coupon_schedule.h"
#include "util/restore_on_exit.h"

namespace {

struct pik_rates {
  double cash, cap;
};

bd_date row_date(const bd *b, int32_t k) { return bd_from_serial(b->bd_pik_dates[k]); }

// Periods still to be paid; in the second period of an odd second period the count runs as if
// that period were an odd first one.
int32_t pik_periods(bd *b, bool in_second) {
  if (!in_second) return n_coups(b);
  bd_restore_date keep_dated(bd_dated(b)), keep_first(bd_first_coupon(b)), keep_second(bd_second_coupon(b));
  bd_dated(b).set(keep_first.saved());
  bd_first_coupon(b).set(keep_second.saved());
  bd_second_coupon(b).set({});
  return n_coups(b);
}

int32_t one_flow_at_maturity(bd *b) {
  const double r = b->bd_redemption == BD_ALL_OUTSTANDING ? b->bd_face : b->bd_redemption;
  b->bd_n_flows = 1;
  b->bd_times[0] = 1.0;
  b->bd_flows[0] = r;
  if (b->bd_balance) b->bd_balance[0] = b->bd_face;
  if (b->bd_principal) b->bd_principal[0] = r;
  if (b->bd_interest) b->bd_interest[0] = 0.0;
  if (b->bd_pay_dates) b->bd_pay_dates[0] = bd_serial(bd_maturity(b).get());
  return 0;
}

// Walks the periods back from period i (ending at `end`) to the one that holds settlement,
// giving each the rates of the row in force. Returns false when a period starts before the
// first row.
bool walk_periods(bd *b, int32_t i, bd_date end, int32_t rows, bool odd_first, bool in_second, bool before_first) {
  const bd_date settle = bd_settle(b).get();
  const int32_t pay_day = end.d;
  int32_t k = rows - 1;
  for (; i >= 0; --i) {
    bd_date start;
    if (i == 0 && (odd_first || before_first)) start = bd_dated(b).get();
    else if ((i == 0 && in_second) || (i == 1 && before_first)) start = bd_first_coupon(b).get();
    else start = bd_step_back(end, b->bd_freq, b->bd_keep_day, pay_day);
    pik_rates rate{b->bd_pik_coupons[k], b->bd_pik_rates[k]};
    while (bd_before(start, row_date(b, k))) {
      const bd_date change = row_date(b, k);
      if (--k < 0) return false;
      rate = {b->bd_pik_coupons[k], b->bd_pik_rates[k]};
      if (is_date_a_paydate(b, change.m, change.d, change.y) || !bd_after(start, row_date(b, k))) continue;
      const double w = static_cast<double>(bd_days(start, change, b->bd_basis)) / bd_days(start, end, b->bd_basis);
      const int32_t j = std::min(rows - 1, k + 1);
      rate = {(1 - w) * b->bd_pik_coupons[j] + w * b->bd_pik_coupons[k],
              (1 - w) * b->bd_pik_rates[j] + w * b->bd_pik_rates[k]};
      // Only the period that holds settlement decides the rate of the accrued interest.
      if (!bd_on_or_before(start, settle)) continue;
      b->bd_accrual_coupon = b->bd_pik_coupons[k];
      if (bd_before(change, settle)) {
        const double ws = static_cast<double>(bd_days(start, change, b->bd_basis)) / bd_days(start, settle, b->bd_basis);
        b->bd_accrual_coupon = (1 - ws) * b->bd_pik_coupons[j] + ws * b->bd_pik_coupons[k];
      }
    }
    b->bd_coupons[i] = rate.cash;
    b->bd_cap_rates[i] = rate.cap;
    if (bd_on_or_before(start, settle)) break;
    end = start;
  }
  return true;
}

} // namespace

extern "C" int32_t bpik__calcflows(bd *b) {
  if (!b || (b->bd_freq < 1 && b->bd_calc_type == BD_COUPON_BOND)) return 1;
  const bd_date settle = bd_settle(b).get(), maturity = bd_maturity(b).get();
  if (bd_before(maturity, settle) && b->bd_market != 60) {
    b->bd_accrued = 0.0, b->bd_accrued_days = 0, b->bd_n_flows = 0;
    return 1;
  }
  if (!b->bd_times || !b->bd_coupons || !b->bd_flows || !bd_fits(b, 1)) return 1;
  if (b->bd_recalc == 0) return 0;
  if (bd_same(settle, maturity)) return one_flow_at_maturity(b);
  if (!b->bd_pik_dates || !b->bd_pik_coupons || !b->bd_pik_rates || !b->bd_cap_rates || !bd_fits(b, b->bd_n_pik))
    return 1;
  cm_restore_on_exit<int32_t> keep_rows(b->bd_n_pik);
  while (b->bd_n_pik > 0 && bd_on_or_before(maturity, row_date(b, b->bd_n_pik - 1))) --b->bd_n_pik;
  const int32_t rows = b->bd_n_pik;
  if (rows > 0 && bd_on_or_after(settle, row_date(b, rows - 1)) && b->bd_pik_rates[rows - 1] < 1e-5) {
    b->bd_n_pik = 0;
    b->bd_n_coupons = 1;
    b->bd_coupons[0] = b->bd_pik_coupons[rows - 1];
  }
  if (b->bd_n_pik == 0) return bond__calcflows(b);
  bool no_cap = true;
  for (int32_t k = 0; k < rows; ++k)
    if (b->bd_pik_rates[k] > 1e-5) no_cap = false;
  const bool second = valid_odd_second(b);
  const bd_date first = bd_first_coupon(b).get();
  const bool in_second = second && bd_on_or_after(settle, first) && bd_before(settle, bd_second_coupon(b).get());
  const bool before_first = second && bd_before(settle, first);
  const bool odd_first = valid_odd_first(b), odd_last = valid_odd_last(b);
  const int32_t n = pik_periods(b, in_second);
  if (n < 1 || !bd_fits(b, n)) return 1;
  b->bd_accrual_coupon = BD_NONE;
  int32_t i = n - 1;
  bd_date end = maturity;
  bool walk = true;
  if (odd_last) {
    b->bd_coupons[n - 1] = b->bd_pik_coupons[rows - 1];
    b->bd_cap_rates[n - 1] = b->bd_pik_rates[rows - 1];
    end = bd_last_regular(b).get();
    i = n - 2;
    walk = bd_before(settle, end);
  }
  if (walk && !walk_periods(b, i, end, rows, odd_first, in_second, before_first)) return 1;
  b->bd_n_coupons = n;
  if (!no_cap) b->bd_n_cap_rates = n;
  return bond__calcflows(b);
}
