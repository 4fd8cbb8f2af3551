// The calculator's date value over the project's serial-day, comparison, day-count and
// coupon-stepping services.
#include "analytics/bond/bond_date.h"

#include "util/coupon_dates.h"
#include "util/daycount.h"
#include "util/serial_days.h"

bool bd_valid(bd_date a) { return orvex_vaiddat(a.m, a.d, a.y) != 0; }
bool bd_month_end(bd_date a) { return orvex_endmont(a.m, a.d, a.y) != 0; }
// This comparison has its own service while the four below share mbs_cmp_date, so the month-end
// clamping the header describes is stated for those four and not for this one.
bool bd_before(bd_date a, bd_date b) { return orvexsys_datecmp_LT(a.m, a.d, a.y, b.m, b.d, b.y) != 0; }
bool bd_on_or_before(bd_date a, bd_date b) {
  return mbs_cmp_date(a.m, a.d, a.y, b.m, b.d, b.y, MBS_CMP_LE) != 0;
}
bool bd_on_or_after(bd_date a, bd_date b) {
  return mbs_cmp_date(a.m, a.d, a.y, b.m, b.d, b.y, MBS_CMP_GE) != 0;
}
bool bd_after(bd_date a, bd_date b) { return mbs_cmp_date(a.m, a.d, a.y, b.m, b.d, b.y, MBS_CMP_GT) != 0; }
bool bd_same(bd_date a, bd_date b) { return mbs_cmp_date(a.m, a.d, a.y, b.m, b.d, b.y, MBS_CMP_EQ) != 0; }
int32_t bd_days(bd_date a, bd_date b, int32_t basis) { return orvex_daydiff(a.m, a.d, a.y, b.m, b.d, b.y, basis); }
int32_t bd_serial(bd_date a) { return orvex_mdy2jul(a.m, a.d, a.y); }
bd_date bd_from_serial(int32_t serial) {
  bd_date a;
  // The service writes through the three pointers, so the result is built in the local value and
  // returned whole.
  orvex_jul2mdy(serial, &a.m, &a.d, &a.y);
  return a;
}
bd_date bd_step_forward(bd_date a, int32_t freq, int32_t keep_day, int32_t pay_day) {
  // The date arrives by value and is stepped in place as a copy, so the caller's date stays
  // unchanged and the result has to be assigned.
  orvex_inccoup(&a.m, &a.d, &a.y, freq, keep_day, pay_day);
  return a;
}
bd_date bd_step_back(bd_date a, int32_t freq, int32_t keep_day, int32_t pay_day) {
  orvex_deccoup(&a.m, &a.d, &a.y, freq, keep_day, pay_day);
  return a;
}
double bd_period_length(int32_t freq, int32_t basis, bd_date a, bd_date b) {
  return std_coup_length(freq, basis, a.m, a.d, a.y, b.m, b.d, b.y, 0);
}
double bd_average_length(int32_t freq, int32_t basis, bd_date a) {
  // The final 1 selects the averaged length. The same date fills both ends, so no real period is
  // needed: frequency 2 under an actual/actual basis gives 182.625.
  return std_coup_length(freq, basis, a.m, a.d, a.y, a.m, a.d, a.y, 1);
}
