// XRS rate bands of a collateral group: the standard fraction of one band for a net rate, the
// addition of one pool period into the bands in the pool's fractions, and the set and get
// operations on a band's values at the current collateral period.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct mb;
struct pool;

extern const char CMO_MSG_XRS_BELOW_LOWEST[];      // "%.1000snetrate lower than the lowest XRS rate"
extern const char CMO_MSG_XRS_POOL_BELOW_LOWEST[]; // "%.1000spool#(%.100s): netrate lower than ..."
extern const char CMO_MSG_XRS_FRAC_MISSING[];      // "CM_GROUP_1PER_XRS_FRAC: pi_xrs_frac not allocated"
extern const char CMO_MSG_XRS_BAND_INDEX[];           // "%s: group %d has no XRS band %d"

// The fraction of band `band` (from 1) for net rate `rate` among the `n` ascending band rates:
// a rate between two band rates is split between them so that the weighted rate is `rate`; at
// or above the top rate the top band takes it all. A rate below the lowest rate (by 1e-6 or
// more) is fatal, except for a pool of original balance 0, whose whole fraction goes to the
// lowest band; `pip` may be NULL. `prefix` starts the messages.
double cm_std_xrsfrac_calc(cmop deal, int32_t band, double rate, int32_t n, const double *rates,
                           const pool *pip, const char *prefix);

// Adds period `p` of the pool's block into every band of the pool's group that has a positive
// fraction (the block's own fractions, else the pool's). Without fractions a check of grade 1.
void cm_group_1per_xrs_frac(cmop deal, pool *pip, mb *block, int32_t p);
// Adds period `p` of the block into band `index` (from 0) of group `g` in the pool's fraction.
void cm_xrs_update(cmop deal, group *g, int32_t index, const pool *pip, const mb *block, int32_t p);

// Band values of principal item `code` (0 to 16) at the current collateral period. The setters
// also set the value into the band's pseudo subset group when it has one.
int cm_set_collat_xrs_val(cmop deal, int32_t code, group *g, int32_t index, double value);
// Sets the band to `frac` times the group's own item.
int cm_set_collat_xrs_frac(cmop deal, int32_t code, group *g, int32_t index, double frac);
void cm_set_collat_xrs_group_val(cmop deal, int32_t code, group *g, int32_t index, double value);
double cm_collat_xrs_val(cmop deal, int32_t code, group *g, int32_t index);
// The band's share of the group's item; 0 when the group's item is below 5e-5 in size.
double cm_collat_xrs_frac(cmop deal, int32_t code, group *g, int32_t index);
