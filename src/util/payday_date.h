// A date moved to a pay day of its own month.
#pragma once

#include <cstdint>

// The date with its day replaced by the pay day, lowered to the month's last day when the month
// is shorter (a pay day of 0 gives the last day).
int32_t cm_date_with_payday(int32_t date, int32_t payday);
