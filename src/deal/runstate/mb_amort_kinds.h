// Amortisation kinds of a pool block that more than one layer sets or reads.
#pragma once

#include <cstdint>

// The block's amortisation kind that takes the scheduled principal and interest from the
// saved-schedule vectors (the pool runs of a re-securitised pool set it, the loan calculator
// replays it).
constexpr uint8_t CMO_MB_AMORT_SAVED_SCHEDULE = 5;
