// Values shared by the readers that fill index sub-series histories (the IDX file reader and the
// INTERNAL_IDX_INFO sections): the check levels of their messages and the stored markers.
#pragma once

#include <cstdint>

#include "deal/record/deal_vectors.h"

constexpr int32_t CM_IDXH_SERIOUS = 1;
constexpr int32_t CM_IDXH_MODERATE = 10;
constexpr int32_t CM_IDXH_EXTENDED = 12;
// A month without a value.
constexpr double CM_IDXH_MISSING = CMO_NO_INIT_INDEX_VALUE;
// A written 0, kept apart from a month without a value.
constexpr double CM_IDXH_WRITTEN_ZERO = 1e-20;
