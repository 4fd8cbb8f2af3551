// The collateral marks one deal's pool lines give it, carried to another deal that takes those
// lines (a child's fixed lines from its re-parse, a pass-through deal's lines into its domain
// head).
#pragma once

#include "deal/record/deal.h"

// Every collateral mark set on `from` is set on `to`; the bit-set marks are ORed.
void cm_propagate_collat_flags(const cmo *from, cmop to);
