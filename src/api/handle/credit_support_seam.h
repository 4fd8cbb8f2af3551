// Tranche credit support and the groups' excess interest as the open and the update history
// call them. Neither computation is built yet: a deal without a credit model needs neither (the
// latest update's excess interest serves only the credit support; the tranche records that show
// it compute their own), any other deal is refused.
#pragma once

#include <cstdint>

#include "clock/update_history.h"
#include "deal/record/deal.h"

// The history services an opened deal hands its latest-update values to: the excess interest
// and the credit support.
extern const cm_history_services ocmo_open_history_services;

// Returns at once for a deal without a credit model; otherwise raises "Excess interest of the
// collateral groups cm_calc_excess_interest is not supported yet".
void cm_open_excess_interest(cmop deal);

// Returns at once for a deal without a credit model; otherwise raises "Tranche credit support
// cm_set_tranche_credit_support is not supported yet".
void cm_set_tranche_credit_support(cmop deal, int32_t mode);
// The credit support of reasons 1 and 4 for every deal of the tree at open.
void ocmo_open_credit_support(cmop deal);
