// The default XRS fractions of the pools after parsing: each pool's balance divided among the
// bands of its group by its net rate (the one before loan modification unless the deal's
// USE_MODIFIED_NETRATE_FOR_XRS setting says otherwise).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct pool;

// Every pool without a fraction vector gets its default one.
void cm_calc_all_xrs_fracs(cmop deal);
// The pool's default fractions at `rate` (its coupon, or the unmodified copy's); returns what
// the fraction calculation returns. The two pass-through arguments go to it unchanged.
double cmo_calc_default_pip_xrs_fracs(cmop deal, pool *pip, double rate, int32_t *ngroups,
                                      group **groups);
