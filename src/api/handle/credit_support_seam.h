// Tranche credit support as the open and the update history call it. The credit-support
// computation is not built yet: a deal without a credit model needs none, any other deal is
// refused.
#pragma once

#include <cstdint>

#include "clock/update_history.h"
#include "deal/record/deal.h"

// The history services an opened deal hands its latest-update values to: the excess interest
// and the credit support.
extern const cm_history_services ocmo_open_history_services;

// Returns at once for a deal without a credit model; otherwise raises "Tranche credit support
// cm_set_tranche_credit_support is not supported yet".
void cm_set_tranche_credit_support(cmop deal, int32_t mode);
// The credit support of reasons 1 and 4 for every deal of the tree at open.
void ocmo_open_credit_support(cmop deal);
