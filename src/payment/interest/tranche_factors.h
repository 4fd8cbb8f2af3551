// The per-tranche factor in force for a tranche: the entry of the deal's factor vector in use
// (the selected stored scenario's copy, else the deal's own) while the deal's factor switch is
// set, 1.0 otherwise.
#pragma once

#include <cstdint>
#include <span>

#include "deal/record/deal.h"

// The factor vector in use, by tranche number: the copy kept by the stored scenario the deal
// last selected when that scenario still has its store, else the deal's own vector. Empty when
// the deal keeps none.
std::span<const double> cm_tr_factor_in_use(const cmo *deal);

// The factor of tranche `trno`: 1.0 unless the switch is set and the vector in use has an entry
// for the tranche.
double cm_tr_factor(const cmo *deal, int32_t trno);
