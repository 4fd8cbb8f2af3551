// A holiday calendar for the tests, built as the holiday-file reader builds one: the dates
// ascending, closed by 99999999, with the month-and-day filter.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "util/business_days.h"

inline bdcalendar make_calendar(std::vector<int32_t> dates) {
  std::sort(dates.begin(), dates.end());
  bdcalendar cal;
  for (int32_t d : dates) {
    cal.holidays.push_back(d);
    cal.masks[d / 100 % 100][d % 100] |= static_cast<uint8_t>(1u << (d / 10000 % 8));
  }
  cal.count = static_cast<int32_t>(cal.holidays.size());
  cal.holidays.push_back(99999999);
  return cal;
}
