// The save and restore of a deal's maximum pool terms: the largest original, remaining and
// balloon terms that the collateral sections raise while they are read. The post-parse
// collateral driver saves them once the collateral is clustered; a rebuild of the collateral
// (a collateral replacement, the additional-information service) restores them first, so that
// it starts from the terms of the deal as parsed.
#pragma once

#include "deal/record/deal.h"

// With `restore` 0 copies the three maxima into their saved copies; with 1 copies them back.
void cm_save_init_max_pools_terms(cmop deal, int restore);
