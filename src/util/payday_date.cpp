// A date moved to a pay day of its own month (see util/payday_date.h).
#include "util/payday_date.h"

#include "util/text.h"

int32_t cm_date_with_payday(int32_t date, int32_t payday) {
  const int32_t month_start = date / 100 * 100;
  const int32_t last = orvex_days_in_month(date / 100 % 100, date / 10000);
  return month_start + (payday > 0 && payday <= last ? payday : last);
}
