// Seams of the period services that other parts of the engine build: the end-of-period posting
// of every tranche. Each raises "<what> <name> is not supported yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Posts every tranche's period record; non-zero when a stop condition of the posting applies.
int32_t pay_tranches(cmop deal);
