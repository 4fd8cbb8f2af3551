// The deal's number-to-record vectors: beside the lists in declaration order, vectors that find
// a record by its number. Readers use a vector when it exists and covers the number, and else
// the list look-ups (deal/items/lookups.h).
#pragma once

#include "deal/record/deal.h"

// The schedule vector: any old vector released, then one of the schedule count + 1 slots filled
// from slot 1 with the schedules in list order (slot 0 stays empty). Rebuilt on every call.
void make_vschedules(cmop deal);
