// The pool category a pool line takes when it gives none: from the deal category and, for WL
// deals, the deal's primary asset key.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char
    CMO_MSG_DEFAULT_CAT_DEAL[]; // "CM_ASSIGN_DEFAULT_PI_CATEGORY: unknown deal_category"
extern const char
    CMO_MSG_DEFAULT_CAT_ASSET[]; // "CM_ASSIGN_DEFAULT_PI_CATEGORY: unknown assetback_type"

// The category code (index in pool_category_namelist); an unknown deal category or asset key is
// fatal (0, POOL, when the error comes back).
int8_t cm_assgn_default_pi_category(cmop deal);
