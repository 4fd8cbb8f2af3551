// The deal's schedule records (`deal->items.schedules`, numbered from 1 in order of creation):
// appending a named schedule and releasing the list with the deal.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// A new schedule of that name and kind at the tail of the deal's list, numbered after the
// others (the schedule count grows by one); NULL when the allocation error comes back.
schedp cm_add_schedule(cmop deal, const char *name, int32_t kind);
// Releases the deal's schedules with their names and values and their look-up vector; the list
// and count are cleared.
void cm_free_schedules(cmop deal);
