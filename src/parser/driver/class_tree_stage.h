// The class-tree refresh as the parse driver and the deal-information driver run it: through
// the engine's service table, since the refresh belongs to the payment layer.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Refreshes every class tree of the deal with the mask. A deal without top or pseudo classes
// has nothing to refresh; otherwise, without the service, "Class-tree refresh
// cm_refresh_class_trees is not supported yet".
void cm_refresh_deal_class_trees(cmop deal, int32_t mask);

// Stage REFRESH_CLASS_TREES of the parse driver: the class defaults of a deal with classes
// (`cmo_setdef_all_classes`, which also builds the top-class vector), then the refresh with
// mask 3 (original and current amounts).
void cm_drive_refresh_class_trees(cmop deal);
