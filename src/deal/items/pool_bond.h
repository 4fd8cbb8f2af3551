// A pool's bond record with the bond block it owns: copied and freed together.
#pragma once

#include "deal/record/deal.h"

struct pi_bond;

// A new bond record with its own copy of `src`'s bond block (the block's schedule vectors
// stay shared: the block only refers to them). NULL when `src` is NULL or memory fails.
pi_bond *cm_copy_pi_bond(cmop deal, const pi_bond *src);

// Frees the bond record in `slot` with its bond block and nulls the slot.
void cm_free_pi_bond(cmop deal, pi_bond *&slot);
