// The share of a tranche that a face amount stands for: a holding priced by the statistics is
// the tranche's stored records scaled by this fraction.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The face over the tranche's basis: its original price/yield basis as the handle sees it,
// unless `use_orig` is set or the tranche's ORIGBAL_REDUCED_TO schedule reduces it to zero at
// the start; then its original balance (before any reduction) or, for a tranche whose blocks
// carry no principal, its notional original balance. A basis too small to divide by (0 for the
// price/yield basis, 0.01 for original balances) gives 1.0: the whole tranche.
double cmo_face_to_frac_of_tranche(cmop deal, trp t, double face, int32_t use_orig);
