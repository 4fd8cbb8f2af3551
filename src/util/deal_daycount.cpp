// The deal model's day counts: the deal's 30/360 arithmetic, the method table of the deal
// language and the year denominators, actual/actual ones included.
#include "util/deal_daycount.h"

#include <algorithm>
#include <cstdint>

#include "deal/errors/errdie.h"
#include "util/calendar.h"
#include "util/daycount.h"
#include "util/serial_days.h"

const char *const blk_daycount_list[] = {"30360",      "ACTUAL360",   "ACTUAL365",
                                         "ACTUALACTUAL", "30365",     "ACTUALCY360",
                                         "ACTUALCY365", "VECTOR",     nullptr};
const int32_t blk_daycount_vals[] = {0, 1, 2, 3, 4, 5, 6, -999};
const char *const actualactual_denom_list[] = {"WAVG", "ACCRUAL_END", "ACCRUAL_BEGIN", nullptr};

namespace {

constexpr const char *kBadDaycountMethod = "CMO_DAYCOUNT_DENOM: bad daycount_method";

struct Ymd {
  int32_t y, m, d;
};
Ymd split(int32_t date) { return {date / 10000, date / 100 % 100, date % 100}; }

// How a method counts days, and its year length (0: by the deal's actual/actual method).
struct MethodRule {
  int32_t basis; // basis code of the actual counts; 0 counts with diff_yyyymmdd
  int32_t year;
};
constexpr MethodRule kMethods[] = {
    {0, 360},  // 0 30360
    {7, 360},  // 1 ACTUAL360
    {8, 365},  // 2 ACTUAL365
    {9, 0},    // 3 ACTUALACTUAL
    {0, 365},  // 4 30365
    {11, 360}, // 5 ACTUALCY360
    {11, 365}, // 6 ACTUALCY365
};
constexpr int32_t kMethodCount = sizeof kMethods / sizeof kMethods[0];

// Actual days from the earlier to the later date under the basis code, each day above 28
// first lowered to its month's length.
int32_t actual_days(int32_t later, int32_t earlier, int32_t basis) {
  Ymd a = split(earlier), b = split(later);
  conv_yyyy_mm_dd_to_valid_yyyy_mm_dd(&a.y, &a.m, &a.d);
  conv_yyyy_mm_dd_to_valid_yyyy_mm_dd(&b.y, &b.m, &b.d);
  return orvex_daydiff(a.m, a.d, a.y, b.m, b.d, b.y, basis);
}

int32_t year_length(int32_t year) { return orvex_leapyear(year) ? 366 : 365; }

// The WAVG denominator: the accrual's days over the sum of each calendar year's share of them
// divided by that year's length, i.e. the day-weighted year length of the accrual.
double wavg_denominator(int32_t start, int32_t end) {
  double day_sum = 0.0, frac_sum = 0.0;
  for (int32_t y = start / 10000; y <= end / 10000; ++y) {
    const int32_t from = start > pack_yyyymmdd(y, 1, 1) ? start : pack_yyyymmdd(y, 1, 1);
    const int32_t to = end < pack_yyyymmdd(y + 1, 1, 1) ? end : pack_yyyymmdd(y + 1, 1, 1);
    const int32_t days = days_diff_yyyymmdd(to, from);
    if (days <= 0) continue;
    day_sum += days;
    frac_sum += static_cast<double>(days) / year_length(y);
  }
  if (day_sum > 0.0 && frac_sum > 0.0) return day_sum / frac_sum;
  return year_length(start / 10000);
}

} // namespace

int32_t diff_yyyymmdd(int32_t a, int32_t b) {
  if (a < b) return -diff_yyyymmdd(b, a);
  const Ymd la = split(a);
  Ymd eb = split(b);
  const int32_t whole = (la.y - eb.y) * 360 + (la.m - eb.m) * 30;
  if (eb.d >= 28) {
    if (eb.m == 2) {
      if (eb.d >= (orvex_leapyear(eb.y) ? 29 : 28)) eb.d = 30;
      if (eb.d == 30 && la.d >= 30) return whole;
    } else if (eb.d >= 30) {
      if (la.d >= 30) return whole;
      eb.d = 30;
    }
  }
  return whole + (la.d - eb.d);
}

namespace {

// One 30/360 step of n days on the three fields (the rule of add_yyyymmdd_standard).
void add_standard_fields(int32_t n, int32_t month_end, int32_t *year, int32_t *month,
                         int32_t *day) {
  if (n == 0) return;
  int32_t y = *year, m = *month, d = *day;
  if (n > 0) {
    if (month_end && m == 2 && d >= (orvex_leapyear(y) ? 29 : 28)) d = 30;
    if (d == 31) d = 30;
    // The running day in 64 bits, so that any count of days can be added to it. A month below 1
    // climbs to 1 and whole years of 360 days are taken at once, so that the walk is at most a
    // year of months whatever the fields.
    int64_t running = int64_t{d} + n;
    if (m < 1 && running > 30) {
      const int64_t months = std::min<int64_t>(int64_t{1} - m, (running - 1) / 30);
      m = static_cast<int32_t>(m + months);
      running -= 30 * months;
    }
    if (m > 12 && running > 30) { // the walk's first step: into January of the next year
      running -= 30;
      m = 1, ++y;
    }
    if (m >= 1 && m <= 12 && running > 390) {
      const int64_t years = (running - 31) / 360;
      running -= years * 360;
      y = static_cast<int32_t>(y + years);
    }
    while (running > 30) {
      running -= 30;
      if (++m > 12) m = 1, ++y;
    }
    d = static_cast<int32_t>(running);
  } else {
    const int32_t start_day = d;
    for (int pass = 0; pass < 2; ++pass) {
      y = *year, m = *month;
      int64_t running = int64_t{pass == 0 ? start_day : 30} + n;
      // A month above 12 comes down to 12 first, as the walk would bring it one month a step.
      if (m > 12 && running < 1) {
        const int64_t months = std::min<int64_t>(int64_t{m} - 12, (30 - running) / 30);
        m = static_cast<int32_t>(m - months);
        running += 30 * months;
      }
      if (m < 1 && running < 1) { // the walk's first step: into December of the last year
        running += 30;
        m = 12, --y;
      }
      if (m >= 1 && m <= 12 && running < -360) {
        const int64_t years = -running / 360;
        running += years * 360;
        y = static_cast<int32_t>(y - years);
      }
      while (running < 1) {
        running += 30;
        if (--m < 1) m = 12, --y;
      }
      d = static_cast<int32_t>(running);
      // A 31st has no place on the 30/360 calendar: when it lands on a 30th it is counted again
      // as the 30th, so that the 31st minus one day is the 29th.
      if (!(start_day == 31 && d == 30)) break;
    }
  }
  *year = y, *month = m, *day = d;
}

} // namespace

int32_t add_yyyymmdd_standard(int32_t date, int32_t n, int32_t month_end, int32_t packed,
                              int32_t *year, int32_t *month, int32_t *day) {
  if (!packed) {
    add_standard_fields(n, month_end, year, month, day);
    return date;
  }
  if (n == 0) return date;
  Ymd f = split(date);
  add_standard_fields(n, month_end, &f.y, &f.m, &f.d);
  return pack_yyyymmdd(f.y, f.m, f.d);
}

int32_t add_yyyymmdd_valid(int32_t date, int32_t n) {
  int32_t y = 0, m = 0, d = 0;
  return conv_to_valid_yyyymmdd(add_yyyymmdd_standard(date, n, 1, 1, &y, &m, &d));
}

int32_t addmo_yyyymmdd_valid(int32_t date, int32_t months) {
  return conv_to_valid_yyyymmdd(addmo_yyyymmdd(date, months));
}

int32_t cmo_daycount_orig(int32_t method, int32_t later, int32_t earlier) {
  if (method >= 0 && method < kMethodCount && kMethods[method].basis != 0)
    return actual_days(later, earlier, kMethods[method].basis);
  return diff_yyyymmdd(later, earlier);
}

int32_t cm_daycount_method(const daycount *record, const daycount *override, int32_t period) {
  const daycount *rec = override && override->method < DC_NOT_SET ? override : record;
  if (!rec) return DC_30360;
  if (rec->method != DC_VECTOR) return rec->method;
  if (period < 0 || rec->vector.empty()) return DC_30360;
  const auto last = static_cast<int32_t>(rec->vector.size()) - 1;
  const int32_t index = period > rec->last ? rec->last : period;
  return rec->vector[index < last ? index : last];
}

int32_t cm_daycount(const daycount *record, const daycount *override, int32_t period,
                    int32_t later, int32_t earlier) {
  const int32_t method = cm_daycount_method(record, override, period);
  int32_t days = cmo_daycount_orig(method, later, earlier);
  // 28 February to 28 March is a whole 30/360 month: equal days of 28 or more that the 30/360
  // rule leaves 1 or 2 days short of a month multiple are rounded up.
  const int32_t rest = days % 30;
  if (method == DC_30360 && (rest == 28 || rest == 29) && later % 100 == earlier % 100 &&
      later % 100 >= 28)
    days += 30 - rest;
  return days;
}

double cmo_daycount_denom(cmo *deal, const daycount *record, const daycount *override,
                          int32_t period, int32_t end, int32_t days) {
  const int32_t method = cm_daycount_method(record, override, period);
  if (method < 0 || method >= kMethodCount) {
    cm_errdieno(deal, kBadDaycountMethod, method);
    return 1.0;
  }
  if (kMethods[method].year != 0) return kMethods[method].year;
  const int32_t denom_method = deal ? int32_t{deal->conv.actualactual_denom_method} : int32_t{DC_DENOM_WAVG};
  const int32_t start = add_yyyymmdd_cal(end, -days);
  switch (denom_method) {
  case DC_DENOM_WAVG: return wavg_denominator(start, end);
  case DC_DENOM_ACCRUAL_END: return year_length(end / 10000);
  case DC_DENOM_ACCRUAL_BEGIN: return year_length(start / 10000);
  default: break;
  }
  cm_errdieno(deal, kBadDaycountMethod, method);
  return 1.0;
}

double cmo_frac_till_next(cmo *deal, int32_t earlier, int32_t later, const daycount *record,
                          const daycount *override) {
  const int32_t days = cm_daycount(record, override, 0, later, earlier);
  return days / cmo_daycount_denom(deal, record, override, 0, later, days);
}
