// Date layouts of reports and update files, and yyyymmdd <-> serial day numbers.
#include "util/date_layouts.h"

#include <cstdio>

#include "util/calendar.h"
#include "util/serial_days.h"

namespace {

// Indexed by the month number itself, so January sits at 1; slot 0 holds the text for a month that
// has no name.
const char *const kMonthNames[] = {"???",     "January",  "February", "March",  "April",
                                   "May",     "June",     "July",     "August", "September",
                                   "October", "November", "December"};
const char *const kMonthShort[] = {"???", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The buffer size callers must give; snprintf keeps a strange date from writing past it.
constexpr int kOutSize = 20;

} // namespace

char *fmt_yyyymmdd(char *out, int32_t date, int32_t layout) {
  const int32_t year = date / 10000, day = date % 100, yy = year % 100;
  int32_t month = date / 100 % 100;
  const int32_t name = month >= 0 && month <= 12 ? month : 0;
  switch (layout) {
  case 0: std::snprintf(out, kOutSize, "%ld", static_cast<long>(date)); break;
  case 1: std::snprintf(out, kOutSize, "%s %d, %d", kMonthNames[name], day, year); break;
  case 2: std::snprintf(out, kOutSize, "%s %02d, %02d", kMonthShort[name], day, yy); break;
  case 3: std::snprintf(out, kOutSize, "%s %02d", kMonthShort[name], yy); break;
  case 4: std::snprintf(out, kOutSize, "%s%02d", kMonthShort[name], yy); break;
  case 5: std::snprintf(out, kOutSize, "%2d/%02d", month, yy); break;
  case 6: std::snprintf(out, kOutSize, "%02d%02d", yy, month); break;
  case 8:
    // Placed ahead of case 7 so that an earlier year can fall through to the two-digit form:
    // 19991231 becomes 31-Dec-99, 20050315 becomes 15-Mar-2005.
    if (year >= 2000) {
      std::snprintf(out, kOutSize, "%02d-%s-%04d", day, kMonthShort[name], year);
      break;
    }
    [[fallthrough]];
  case 7: std::snprintf(out, kOutSize, "%02d-%s-%02d", day, kMonthShort[name], yy); break;
  case 9: std::snprintf(out, kOutSize, "%02d/%02d/%02d", month, day, yy); break;
  case 10: std::snprintf(out, kOutSize, "%02d/%02d/%04d", month, day, year); break;
  default: break;
  }
  return out;
}

// The check runs before the split, so orvex_mdy2jul gets only accepted dates; 20050315 is passed
// as 3, 15, 2005.
int32_t conv_yyyymmdd_to_julian(int32_t date) {
  if (!valid_yyyymmdd(date)) return 0;
  return orvex_mdy2jul(date / 100 % 100, date % 100, date / 10000);
}

// A refused date puts 0 in its own slot and the loop goes on, so a return of n does not mean that
// every date was valid. Each element is read before its slot is written, so both pointers may name
// the same array.
int32_t conv_vyyyymmdd_to_vjulian(int32_t n, const int32_t *dates, int32_t *serials) {
  if (n < 1 || !dates || !serials) return 0;
  for (int32_t i = 0; i < n; ++i) serials[i] = conv_yyyymmdd_to_julian(dates[i]);
  return n;
}

// Unlike the opposite conversion, this makes no validity check of its own. The fields come out as
// month, day, year but are packed as year, month, day.
int32_t conv_julian_to_yyyymmdd(int32_t serial) {
  int32_t month = 0, day = 0, year = 0;
  orvex_jul2mdy(serial, &month, &day, &year);
  return conv_y_m_d_to_yyyymmdd(year, month, day);
}
