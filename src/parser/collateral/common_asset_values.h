// DEFINE COMMON_ASSET_VALUES: the deal's one template pool record whose keyword values apply to
// every asset of the deal file (chiefly their loan data). The template is no pool of any group:
// its keywords are read without the completion, so it keeps its unset markers.
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_DUP_COMMON_ASSET_VALUES[]; // "Duplicated DEFINE COMMON_ASSET_VALUES ..."

// The DEFINE handler, with the cursor just after the word COMMON_ASSET_VALUES: a second
// definition is reported at EXTENDED and replaces the first; the rest of the record is a list
// of pool keywords into a new template.
void cm_pars_common_asset_values(cmop deal);

// Frees the deal's template, as an update file of the deal starts and at teardown.
void cm_free_common_asset_values(cmop deal);
