// The day-count code and business-day calendar that the statistics of the deal's statistics
// tranche discount with.
#pragma once

#include <cstdint>
#include <memory>

#include "deal/record/deal.h"
#include "util/business_days.h"

// Returns the day-count code and sets *calendar (read on entry; callers pass NULL):
// - for a negative statistics tranche, the forced business-day method decides: -1 leaves the
//   calendar, 0 or below removes it, a positive method is set as the calendar's convention; for
//   "the first tranche" (-999) without a calendar a new record on the handle's forced business
//   centre is made first, handed to `made` (which then owns it);
// - for a tranche, its first block's code (7 when the block has stages; 0 without a day-count
//   record) and its business-day record; a tranche without blocks leaves code 0 and the calendar;
// - a forced statistics day count replaces the code.
int32_t cmo_stats_calendar_methods(cmop deal, businessday **calendar,
                                   std::unique_ptr<businessday> *made);
