// Coupon-date stepping by payment frequency and business-day rolling against a holiday list.
#include "util/coupon_dates.h"

#include <cstdint>

#include "util/serial_days.h"

namespace {

// How one coupon period of a frequency moves a date.
struct FrequencyStep {
  int32_t frequency;
  int32_t months;      // whole months of a step (12 for a year), 0 for a day step
  int32_t month_parts; // a day step is the current month's length / month_parts (0: one day)
};

constexpr FrequencyStep kSteps[] = {
    {1, 12, 0}, {2, 6, 0}, {3, 4, 0}, {4, 3, 0}, {6, 2, 0}, {12, 1, 0},
    {24, 0, 2}, // half a month: 14 or 15 days
    {52, 0, 4}, // a quarter of a month: 7 days
    {365, 0, 0}, // one day
};

const FrequencyStep *step_of(int32_t frequency) {
  for (const FrequencyStep &s : kSteps)
    if (s.frequency == frequency) return &s;
  return nullptr;
}

// One coupon period in the direction `sign` (+1 or -1).
void move_coupon(int32_t *month, int32_t *day, int32_t *year, int32_t frequency,
                 int32_t keep_day, int32_t coupon_day, int32_t sign) {
  const FrequencyStep *step = step_of(frequency);
  if (!step) {
    *month = *day = *year = 0;
    return;
  }
  if (step->months == 0) {
    int32_t length = orvex_daysmon(*month, *day, *year);
    int32_t days = step->month_parts == 0 ? 1 : length / step->month_parts;
    const int64_t serial = int64_t{orvex_mdy2jul(*month, *day, *year)} + sign * days;
    if (serial < INT32_MIN || serial > INT32_MAX) {
      *month = *day = *year = 0; // past the last serial: no date
      return;
    }
    orvex_jul2mdy(static_cast<int32_t>(serial), month, day, year);
    return;
  }
  int32_t target = coupon_day >= 1 && coupon_day <= 31 ? coupon_day : *day;
  bool was_month_end = orvex_endmont(*month, *day, *year) != 0;
  // Months outside 1-12 carry whole years, at once and in 64 bits, so that fields of any value
  // step without overflow; a year past the 32-bit range leaves no date.
  int64_t m = int64_t{*month} + sign * step->months;
  const int64_t carry = m >= 1 ? (m - 1) / 12 : -((12 - m) / 12);
  m -= 12 * carry;
  const int64_t y = int64_t{*year} + carry;
  if (y < INT32_MIN || y > INT32_MAX) {
    *month = *day = *year = 0;
    return;
  }
  int32_t length = orvex_daysmon(static_cast<int32_t>(m), 1, static_cast<int32_t>(y));
  *month = static_cast<int32_t>(m);
  *year = static_cast<int32_t>(y);
  *day = target > length || (was_month_end && keep_day == 0) ? length : target;
}

// The holiday list is ascending, so the scan ends at the first entry past the day.
bool is_holiday(int32_t serial, int32_t holiday_count, const int32_t *holidays) {
  if (!holidays || holiday_count < 1) return false;
  for (int32_t i = 0; i < holiday_count && holidays[i] <= serial; ++i)
    if (holidays[i] == serial) return true;
  return false;
}

bool is_bday(int32_t serial, int32_t holiday_count, const int32_t *holidays,
             int32_t saturday_is_bday) {
  int32_t weekday = orvex_dayweek(serial);
  if (weekday == 0 || (weekday == 6 && saturday_is_bday == 0)) return false;
  return !is_holiday(serial, holiday_count, holidays);
}

// The same month and day `years` years away, as a serial (29 February of a common year is
// 1 March).
int32_t same_date_years_away(int32_t serial, int32_t years) {
  int32_t m, d, y;
  orvex_jul2mdy(serial, &m, &d, &y);
  return orvex_mdy2jul(m, d, y + years);
}

// The first or last serial, past which a step in that direction has nowhere to go.
int32_t last_serial(int32_t step) { return step > 0 ? INT32_MAX : INT32_MIN; }

// Rolls a serial to a business day in the direction `step`, giving up one year away, or at the
// end of the serials (a year from there has no serial, and the limit would be wrong).
int32_t roll(int32_t serial, int32_t step, int32_t holiday_count, const int32_t *holidays,
             int32_t saturday_is_bday) {
  int32_t limit = same_date_years_away(serial, step);
  while (serial != limit && serial != last_serial(step) &&
         !is_bday(serial, holiday_count, holidays, saturday_is_bday))
    serial += step;
  return serial;
}

} // namespace

void orvex_inccoup(int32_t *month, int32_t *day, int32_t *year, int32_t frequency,
                   int32_t keep_day, int32_t coupon_day) {
  move_coupon(month, day, year, frequency, keep_day, coupon_day, +1);
}

void orvex_deccoup(int32_t *month, int32_t *day, int32_t *year, int32_t frequency,
                   int32_t keep_day, int32_t coupon_day) {
  move_coupon(month, day, year, frequency, keep_day, coupon_day, -1);
}

int32_t date_of_next_bday(int32_t month, int32_t day, int32_t year, int32_t holiday_count,
                          const int32_t *holidays, int32_t saturday_is_bday) {
  return roll(orvex_mdy2jul(month, day, year), +1, holiday_count, holidays, saturday_is_bday);
}

int32_t date_of_prev_bday(int32_t month, int32_t day, int32_t year, int32_t holiday_count,
                          const int32_t *holidays, int32_t saturday_is_bday) {
  return roll(orvex_mdy2jul(month, day, year), -1, holiday_count, holidays, saturday_is_bday);
}

int32_t add_n_bdays_date(int32_t month, int32_t day, int32_t year, int32_t n,
                         int32_t holiday_count, const int32_t *holidays,
                         int32_t saturday_is_bday) {
  int32_t serial = orvex_mdy2jul(month, day, year);
  if (n >= 1) {
    serial = roll(serial, +1, holiday_count, holidays, saturday_is_bday);
    for (int32_t i = 0; i < n && serial != last_serial(+1); ++i)
      serial = roll(serial + 1, +1, holiday_count, holidays, saturday_is_bday);
  } else if (n <= -1) {
    serial = roll(serial, -1, holiday_count, holidays, 1);
    for (int32_t i = 0; i > n && serial != last_serial(-1); --i)
      serial = roll(serial - 1, -1, holiday_count, holidays, saturday_is_bday);
  }
  return serial;
}

int32_t first_bday_of_month(int32_t month, int32_t year, int32_t holiday_count,
                            const int32_t *holidays, int32_t saturday_is_bday) {
  int32_t m, d, y;
  orvex_jul2mdy(date_of_next_bday(month, 1, year, holiday_count, holidays, saturday_is_bday), &m,
                &d, &y);
  return d;
}
