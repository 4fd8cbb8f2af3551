// The release of the deal's schedules (the SCHEDULE section's records, deal->items.schedules).
#pragma once

#include "deal/record/deal.h"

// Releases the deal's schedules and their look-up vector; the count becomes 0.
void cm_free_schedules(cmop deal);
