// Accrual dates, days and rate fractions (see collateral/run/accrual_fractions.h).
#include "collateral/run/accrual_fractions.h"

#include <algorithm>
#include <cmath>

#include "deal/errors/errdie.h"
#include "deal/runstate/collat_run_fields.h"
#include "util/business_days.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"
#include "util/text.h"

// Works out the end date and days of a pool payment's accrual and turns an annual rate into the
// part earned in one period. The rate function asks the day function for the base days, may
// replace them by an override or by the shorter first accrual from the cutoff, and then applies
// the year basis and the factor. The day function takes its dates from the end-date function and
// has a shortcut for plain one-month accruals. Nothing is kept between calls; the run's settings
// are read from the deal.
const char CMO_MSG_ACCRUAL_DAYS_BAD_DAYCOUNT[] = "CMO_CALC_MB_ACCRUAL_DAYS: A bad daycount";
const char CMO_MSG_RATE_FRAC_A_BAD_DAYCOUNT[] = "CM_CALC_MB_RATE_FRACPER: A bad daycount";
const char CMO_MSG_RATE_FRAC_B_BAD_DAYCOUNT[] = "CM_CALC_MB_RATE_FRACPER: B bad daycount";

namespace {

// FIRST_COLLAT_ACCRUAL FROM_CUTOFF.
constexpr uint8_t kFromCutoff = 2;
// An accrual of no days, kept apart from "no override".
constexpr double kNoDays = 1e-20;

bool is_30_day(int32_t code) { return code == DC_30360 || code == DC_30365; }
// DC_30365 lies inside the numeric range of the actual codes, so it has to be taken out by name.
bool is_actual(int32_t code) { return code >= DC_ACTUAL360 && code <= DC_ACTUALCY365 && code != DC_30365; }
bool caps_february(int32_t code) { return code == DC_ACTUALCY360 || code == DC_ACTUALCY365; }

int32_t month_days(int32_t month, int32_t year, bool cap_february) {
  const int32_t n = orvex_days_in_month(month, year);
  return cap_february && n == 29 ? 28 : n;
}

bool business_days_on(const businessday *bday) { return bday && bday->convention > 0; }

// The simple accrual: a whole month ending on the end date's day.
int32_t simple_days(cmop deal, int32_t end, int32_t code) {
  if (is_30_day(code)) return 30;
  if (!is_actual(code)) {
    cm_errdieno(deal, CMO_MSG_ACCRUAL_DAYS_BAD_DAYCOUNT, code);
    return 0;
  }
  const int32_t d = end % 100, m = end / 100 % 100, y = end / 10000;
  const int32_t pm = m == 1 ? 12 : m - 1, py = m == 1 ? y - 1 : y;
  const bool cap = caps_february(code);
  // Up to day 28, the days from one month's day to the same day of the next equal the length of
  // the earlier month: an end of 20240315 gives 29, or 28 with the February cap.
  if (d <= 28) return month_days(pm, py, cap);
  // Later days may not exist in the month before, so the rest of that month and the days of this
  // one are added: 20240430 gives 1 + 30 = 31, 20240331 gives 0 + 31 = 31. The earlier month needs
  // no cap, since February leaves 0 here either way.
  return std::max(0, orvex_days_in_month(pm, py) - d) + std::min(d, month_days(m, y, cap));
}

// The year-basis factor of the day count: 360 over the code's year.
double year_basis(cmop deal, const daycount *dc, int32_t code, int32_t period, int32_t end,
                  double used) {
  // The caller's fraction rests on a 360-day year. A rate of 6 with scale 1/1200 over 31 days
  // under ACTUAL365 gives 0.005 x 31/30 x 360/365, which equals 0.06 x 31/365.
  switch (code) {
  case DC_30360:
  case DC_ACTUAL360:
  case DC_ACTUALCY360: return 1.0;
  case DC_ACTUAL365:
  case DC_30365:
  case DC_ACTUALCY365: return 360.0 / 365.0;
  case DC_ACTUALACTUAL: {
    const double year = std::trunc(
        cmo_daycount_denom(deal, dc, nullptr, period, end, static_cast<int32_t>(used)));
    // A denominator that truncates to 0 leaves the fraction unchanged instead of dividing by zero.
    return year != 0.0 ? 360.0 / year : 1.0;
  }
  default:
    cm_errdieno(deal, CMO_MSG_RATE_FRAC_B_BAD_DAYCOUNT, code);
    return 1.0;
  }
}

} // namespace

int32_t cm_calc_mb_accrual_enddate(cmop deal, int32_t date, int32_t pay_day, int32_t months_back) {
  if (date == 0) date = deal->clock.coll_base_paydate;
  if (pay_day > 0) {
    date = date / 100 * 100 + pay_day;
    // With collateral pay day 15, pay day 25 and date 20240415, the date becomes 20240425 and then
    // 20240325; pay day 10 stays at 20240410.
    if (pay_day > deal->clock.coll_payday) date = addmo_yyyymmdd(date, -1);
  }
  if (months_back != 0) date = addmo_yyyymmdd(date, -months_back);
  return date;
}

int32_t cm_calc_mb_accrual_days_3(cmop deal, int32_t date, int32_t code, businessday *bday,
                                  int32_t pay_day, int32_t months_back, int32_t accr_months,
                                  int32_t earliest_start, int32_t end_day) {
  int32_t end = cm_calc_mb_accrual_enddate(deal, date, pay_day, months_back);
  const bool bday_on = business_days_on(bday);
  if (!bday_on && accr_months == 1 && earliest_start <= 0 && end_day <= 0)
    return simple_days(deal, end, code);
  // The start is counted from the unadjusted end, and each date is then adjusted by itself;
  // otherwise the end's business-day shift would carry over into the start.
  int32_t start = addmo_yyyymmdd(end, -accr_months);
  if (bday_on) {
    end = cmo_adjust_bday(deal, end, bday, nullptr, nullptr, nullptr);
    start = cmo_adjust_bday(deal, start, bday, nullptr, nullptr, nullptr);
  }
  if (earliest_start > 0 && start < earliest_start) start = earliest_start;
  // This end is built again from the original date and gets no business-day adjustment; the start
  // still follows pay_day.
  if (end_day > 0) end = cm_calc_mb_accrual_enddate(deal, date, end_day, months_back);
  daycount only_code;
  only_code.method = static_cast<uint8_t>(code);
  return cm_daycount(code == DC_30360 ? nullptr : &only_code, nullptr, 0, end, start);
}

double cmo_calc_mb_rate_fracper(cmop deal, int32_t date, int32_t period, const daycount *dc,
                                businessday *bday, int32_t pay_day, double days_override,
                                int32_t months_back, double rate, double scale,
                                double *days_used, double *base_days, double factor) {
  double base = 30.0;
  double f = rate * scale;
  double override = days_override;
  const cmo_collat_run &run = cm_collat_run(deal);
  const bool first_case =
      override <= 0.0 && run.first_collat_accrual == kFromCutoff && deal->clock.startper == 1;
  double used = 30.0;
  // Without a day count, a business-day rule or a first accrual, the period is 30 days unless
  // overridden, and no year basis applies.
  if (!dc && !bday && !first_case) {
    used = override > 0.0 ? override : 30.0;
    if (used != 30.0) f *= used / 30.0;
  } else {
    const int32_t code = dc ? cm_daycount_method(dc, nullptr, period) : DC_30360;
    const int32_t bond = dc ? dc->bond : 0;
    const bool bday_on = business_days_on(bday);
    // The base days are worked out only when the caller wants them or no override replaces them;
    // otherwise base stays 30.
    if (base_days || override <= 0.0) {
      if (!bday_on && is_30_day(code)) base = 30.0;
      else if (!bday_on && !is_actual(code)) cm_errdieno(deal, CMO_MSG_RATE_FRAC_A_BAD_DAYCOUNT, code);
      else base = cm_calc_mb_accrual_days_3(deal, date, code, bday, pay_day, months_back, 1, 0, 0);
    }
    const int32_t cutoff = deal->hdr.cutoff_date;
    // With 30 base days and months_back 0, a month difference of 4 still passes, as (4 - 3) x 30 =
    // 30, while 5 gives 60 and does not.
    if (first_case &&
        (date <= cutoff || (modiff_yyyymmdd(date, cutoff) - months_back - 3) * 30 <= base)) {
      const int32_t from = run.first_accrual_date > 0 ? run.first_accrual_date : cutoff;
      const int32_t a =
          cm_calc_mb_accrual_days_3(deal, date, code, bday, pay_day, months_back, 1, from, 0);
      // Only a count that differs from the base becomes an override. No days at all is stored as a
      // tiny positive number, because 0 would read as "no override" and earn the full base.
      if (a != base) override = a > 0 ? a : kNoDays;
    }
    used = override > 0.0 ? override : base;
    // A BOND day count earns the same amount in a 28-day and a 31-day month; only an override
    // scales it by days.
    if (used != 30.0 && (bond == 0 || override > 0.0)) f *= used / 30.0;
    if (bond == 0) {
      int32_t end = cm_calc_mb_accrual_enddate(deal, date, pay_day, months_back);
      if (bday_on) end = cmo_adjust_bday(deal, end, bday, nullptr, nullptr, nullptr);
      f *= year_basis(deal, dc, code, period, end, used);
    }
  }
  // The factor scales fraction and days together, so 0.5 turns 30 days into 15. It is skipped
  // after an override, including one set by the first-accrual rule above; a negative factor means
  // none.
  if (factor >= 0.0 && override <= 0.0) {
    f *= factor;
    used *= factor;
  }
  if (days_used) *days_used = used;
  // The base days go out without the factor, unlike the days used.
  if (base_days) *base_days = base;
  return f;
}
