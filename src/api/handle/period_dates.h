// The deal's period numbers and payment dates as the public handle's callers see them.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The caller's period number of a deal payment date: the inverse of the deal's month dates
// (cmo_coupdate) on every period whose date is not held at the termination date.
int32_t cmo_date2coup(cmop deal, int32_t date);
