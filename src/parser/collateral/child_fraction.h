// The fraction of a child deal that its parent deal holds, and the held fraction a child deal's
// collateral is parsed at.
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_TRANCHE_NOT_IN_DEAL[]; // "Tranche %s not in deal %.200s"

// 1.0 unless the child is a pass-through deal (agency pass-through name or PASS_THRU tranches)
// with a parent. Otherwise the parent's dealref links to the child add face x percentage / 100 of
// each holding pool (principal percentages when any pool has one above 0, else interest
// percentages; face: the pool's original balance, or when that is negative the original balance
// of the child's tranche the pool names), and the sum over the child's DEAL amount is the
// fraction (1.0 when the sum is not above 0). For a child that is not an agency pass-through
// deal every holding pool must name a PASS_THRU tranche of the child, else the walk stops there.
double cm_calc_child_frac_to_parent(cmop parent, cmop child);

// A child deal's held fraction at the start of its collateral: the parent's, times the child
// fraction for a pass-through child, raised to the fraction of any in-use dealref link of the
// parent to this deal that carries more; the parsed-at fraction becomes the held fraction.
void cm_set_child_held_frac(cmop deal);
