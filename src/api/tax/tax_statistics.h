// The tax side of a statistics request on a deal opened for taxable cash flows: the residual's
// taxable income (and that of the "COLLAT" tranche), gathered before the tranche's own vectors
// are built, and the analysed tranche's tax vectors and after-tax cash flow.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

// Prepares the taxable income of a residual tranche (its tax record names its trust): the
// trust's collateral income less its regular tranches', each through a statistics request of
// its own; the residual's cash-flow periods grow to cover it. The "COLLAT" tranche takes the
// tax vectors of the trust's collateral tranche here. False when the request cannot go on (its
// error came back).
bool ocm_stats_prep_res_tr_taxcf(OCMO *handle, int32_t trno);
// The tax vectors of a tranche with a tax record (qualified stated interest, original issue
// discount and their sum by its tax method), then the after-tax cash flow. False when the
// request cannot go on.
bool ocm_stats_calc_tr_taxcf(OCMO *handle, int32_t trno);
// The analysed tranche's cash flow less the handle's tax rate (percent) of its taxable income.
void ocm_deduct_tax_from_cf(OCMO *handle, int32_t trno);
// Releases the handle's three tax vectors (TAXQSI, TAXOID, TAXCF) and nulls their slots.
void cm_free_tax_vectors(OCMO *handle);
