// Small queries of the deal record that the deal-state writers ask: where re-REMIC information
// is taken from, the weighted-average pool behind a tranche, and whether a tranche's principal
// shortfall is paid back as interest.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;

// Where re-REMIC information comes from: 0 the weighted-average pool, 1 the tranche. The caller's
// setting altc_reremic_info_from when it is not -1; else 0 for deal kinds 0 and 1 and 1 for the
// others.
int32_t cm_get_reremic_info_from(const cmo *deal);

// The weighted-average pool record behind the tranche of that name: that of the group of its
// first block, else the deal's. NULL (and *tranche_out NULL) when no tranche has that name.
pool *cm_get_tranche_wavg_pip(cmop deal, const char *tranche_name, trp *tranche_out);

// 1 when the deal pays principal-loss shortfalls back as interest (SHORTFALL_PAYBACK
// PRINCIPAL_LOSS AS_INTEREST) and the class of one of the tranche's blocks is set so; else 0.
int32_t cm_t_princshort_payback_as_int(cmop deal, trp tranche);
