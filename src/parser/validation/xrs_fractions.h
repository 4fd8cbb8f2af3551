// The default XRS fractions of the pools after parsing: each pool's balance divided among the
// bands of its group by its net rate (the one before loan modification unless the deal's
// USE_MODIFIED_NETRATE_FOR_XRS setting says otherwise).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct pool;

// The pool's band fractions at `rate` into *fractions; `ngroups`/`groups`, when given, are a
// target count and list that band groups reached by the fractions are appended to. Returns the
// pool's share outside the bands.
double cmo_calc_pip_xrs_fracs(cmop deal, pool *pip, double **fractions, double rate, int32_t *ngroups,
                              group **groups);
// The pool's net rate before loan modification: its unmodified copy's coupon, less the pool's
// servicing fee when the copy has none of its own; `rate` when the pool has no such copy (a copy
// whose coupon is unset counts as none). *found, when given, tells whether the copy counted.
double cm_xrs_premod_rate(cmop deal, pool *pip, double rate, bool *found);
// Every pool without a fraction vector gets its default one.
void cm_calc_all_xrs_fracs(cmop deal);
// Some group of the deal has XRS strips.
bool cm_deal_has_xrs_strips(const cmo *deal);
// The pool's default fractions at `rate` (its coupon, or the unmodified copy's); returns what
// the fraction calculation returns. The two pass-through arguments go to it unchanged.
double cmo_calc_default_pip_xrs_fracs(cmop deal, pool *pip, double rate, int32_t *ngroups,
                                      group **groups);
