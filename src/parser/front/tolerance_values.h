// The value of a tolerance: the one door through which checks and cut-offs all over the engine
// read the tolerance of a kind. A record's formula is evaluated when the value is asked for.
#pragma once

#include <cstdint>

#include "deal/items/tolerances.h"
#include "deal/record/deal.h"

// The record's value: its number when it has no formula, else the formula's value (evaluated
// while the deal's in-tolerance mark is set) raised to the number, so that a negative formula
// gives 0.
double cm_tolerance_val(cmop deal, const cmo_tolerance *tol);
// The deal's tolerance of the kind: its record's value when the deal sets the kind, else the
// kind's default.
double cm_deal_tolerance(cmop deal, int32_t kind);
// The writedown zero-loss tolerance of the tranche: its own record's value when it has one, else
// the deal's WRITEDOWN_0LOSS tolerance.
double cm_tranche_writedown_0loss_tol(cmop deal, const tranche *t);
