// The tax side of a statistics request on a deal opened for taxable cash flows: the residual's
// taxable income, gathered before its own vectors, and the analysed tranche's tax vectors.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

// Prepares the taxable income of a residual tranche (its tax record names its trust). False
// when the request cannot go on (its error came back).
bool ocm_stats_prep_res_tr_taxcf(OCMO *handle, int32_t trno);
// The tax vectors of a tranche with a tax record and the after-tax cash flow. False when the
// request cannot go on.
bool ocm_stats_calc_tr_taxcf(OCMO *handle, int32_t trno);
