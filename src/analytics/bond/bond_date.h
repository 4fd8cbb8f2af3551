// The month, day, year date of the bond calculator as one value, the record's date fields as
// references to such values, and the comparisons and day counts every calculator file uses.
#pragma once

#include <cstdint>

#include "api/ocmo_bond.h"
#include "util/restore_on_exit.h"

struct bd_date {
  int32_t m = 0, d = 0, y = 0;
};

// A view of three consecutive month, day, year fields of the record as one date.
struct bd_date_ref {
  int32_t &m, &d, &y;
  bd_date get() const { return {m, d, y}; }
  void set(bd_date v) const { m = v.m, d = v.d, y = v.y; }
};

inline bd_date_ref bd_settle(bd *b) { return {b->bd_settle_month, b->bd_settle_day, b->bd_settle_year}; }
inline bd_date_ref bd_maturity(bd *b) {
  return {b->bd_maturity_month, b->bd_maturity_day, b->bd_maturity_year};
}
inline bd_date_ref bd_dated(bd *b) { return {b->bd_dated_month, b->bd_dated_day, b->bd_dated_year}; }
inline bd_date_ref bd_first_coupon(bd *b) {
  return {b->bd_first_coupon_month, b->bd_first_coupon_day, b->bd_first_coupon_year};
}
inline bd_date_ref bd_second_coupon(bd *b) {
  return {b->bd_second_coupon_month, b->bd_second_coupon_day, b->bd_second_coupon_year};
}
inline bd_date_ref bd_last_regular(bd *b) {
  return {b->bd_last_regular_month, b->bd_last_regular_day, b->bd_last_regular_year};
}
inline bd_date_ref bd_exdiv(bd *b) { return {b->bd_exdiv_month, b->bd_exdiv_day, b->bd_exdiv_year}; }
inline bd_date_ref bd_accrual_start(bd *b) {
  return {b->bd_accrual_start_month, b->bd_accrual_start_day, b->bd_accrual_start_year};
}

bool bd_valid(bd_date a);
bool bd_month_end(bd_date a);
// `orvexsys_datecmp_LT`: a before b.
bool bd_before(bd_date a, bd_date b);
// The relations of `mbs_cmp_date`, days beyond a month's end counting as its last day.
bool bd_on_or_before(bd_date a, bd_date b);
bool bd_on_or_after(bd_date a, bd_date b);
bool bd_after(bd_date a, bd_date b);
bool bd_same(bd_date a, bd_date b);
// Days from a to b under the basis code.
int32_t bd_days(bd_date a, bd_date b, int32_t basis);
int32_t bd_serial(bd_date a);
bd_date bd_from_serial(int32_t serial);
// One coupon period forward or back with the given keep-day switch and pay day.
bd_date bd_step_forward(bd_date a, int32_t freq, int32_t keep_day, int32_t pay_day);
bd_date bd_step_back(bd_date a, int32_t freq, int32_t keep_day, int32_t pay_day);
// The non-averaged coupon-period length of [a, b) under the basis.
double bd_period_length(int32_t freq, int32_t basis, bd_date a, bd_date b);
// The averaged coupon-period length (365.25 / frequency for the actual/actual bases).
double bd_average_length(int32_t freq, int32_t basis, bd_date a);

// Puts a date of the record back when the scope ends, on every way out.
class bd_restore_date {
public:
  explicit bd_restore_date(bd_date_ref ref) : ref_(ref), saved_(ref.get()) {}
  ~bd_restore_date() { ref_.set(saved_); }
  bd_restore_date(const bd_restore_date &) = delete;
  bd_restore_date &operator=(const bd_restore_date &) = delete;
  bd_date saved() const { return saved_; }

private:
  bd_date_ref ref_;
  bd_date saved_;
};
