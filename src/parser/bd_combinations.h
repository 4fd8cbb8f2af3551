// The register of combined business-day conventions (COMBINATION) of a deal environment: each
// combination parsed from a deal file is kept here once, and a convention record names it by its
// index, so that the public business-day functions can use a deal's combinations by number.
#pragma once

#include <cstdint>
#include <memory>

#include "deal/deal.h"
#include "util/business_days.h"

// Appends the combination to the register of the environment (NULL: the calling thread's) and
// returns its index, which is also stored as the record's `count`.
int32_t cm_addto_env_v_comb_bdp(cmop deal, cmoenv *env, std::unique_ptr<businessday> record);

// The registered combination of that index in the calling thread's environment, or NULL for an
// index out of range.
businessday *cm_findin_env_v_comb_bdp(cmop deal, int32_t index);
