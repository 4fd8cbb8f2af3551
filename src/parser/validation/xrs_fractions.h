// The XRS band fractions of a pool: its balance divided among the rate bands of its group by its
// net rate (interpolated between the band rates, or by the bands' XRSFRAC formulas), and the
// default fractions of every pool after parsing (from the net rate before loan modification
// unless the deal's USE_MODIFIED_NETRATE_FOR_XRS setting says otherwise).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct pool;

extern const char CMO_MSG_XRS_POOL_RATE_BELOW[]; // "pool#(%.100s): netrate (%.5f) lower than ..."
extern const char CMO_MSG_XRSFRAC_SUM[];         // "For loan %.100s, sum of XRSFRAC (%.8f) ..."
extern const char CMO_MSG_XRSFRAC_WAVG[];        // "For loan %.100s, wavg of XRS component ..."
extern const char CMO_MSG_XRS_TOO_MANY_GROUPS[]; // "CMO_CALC_PIP_XRS_FRACS: pool %.100s would ..."

// The pool's band fractions at net rate `rate` less the group's XRS_COLL_STRIP, one per band
// of the pool's group (index = band number - 1), into *fractions: allocated through the deal's
// context when NULL (the pointer is set), else its first band entries are cleared first.
//   - Band interpolation: a rate between two band rates is split between them so that the
//     weighted band rate is the rate; at or above the top rate the top band takes it all. A
//     rate below the lowest band rate is fatal, except for a pool of original balance 0, which
//     belongs wholly to the lowest band. A pool of principal percentage 0 keeps all fractions 0.
//     When `ngroups`/`groups` are given (a list with room for CMO_GROUP_LIMIT groups), every
//     band pseudo group whose first subgroup holds the pool joins the list when the pool has a
//     fraction in its band and leaves it when it has none; one group more than the list holds
//     is fatal.
//   - XRSFRAC formulas: each band's formula for the pool; checked (at level 12, unless NO_CHECK
//     and only for a pool with original balance) to sum to 1 within 1e-6 and to a weighted band
//     rate not above the pool's net rate by more than 0.0001. The list is left alone.
// Returns the reduced net rate (0 below 1e-12 in size), or 0 without computing anything when
// the pool's group is a pseudo group or has no bands.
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
