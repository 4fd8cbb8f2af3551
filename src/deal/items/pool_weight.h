// The weight with which a pool line's amounts count in the deal's sums: its position (ordinary,
// SHORT or FOR_REF_ONLY) and the rate of a CURRENCY swap.
#pragma once

#include "deal/record/deal.h"

struct pool;

// 1.0, unless the deal has FOR_REF_ONLY, SHORT or CURRENCY lines; then SHORT counts -1,
// FOR_REF_ONLY (and any other position code) 0, an ordinary line 1, times the swap rate of a
// CURRENCY line.
double cm_pool_base_weight(const cmo *deal, const pool *pip);
// 1.0, unless the deal weighs pools by their participation; then the line's participation sign
// (1 for code 0, -1 for a negative participation (code 2), 0 for any other code) times its
// participation fraction when it has one.
double cm_pool_participation_weight(const cmo *deal, const pool *pip);
