// The weighted-average pools of a deal and its collateral groups: one pool record per group that
// stands for all pools of the group (balance-weighted rates, terms, ages, percentages and
// prepayment history), group 0's being the deal's. Each group's pools are added into one pool
// cluster accumulator and averaged into the group's pool; the group's coupon fields follow.
//
// A synthetic subset group's pool is averaged from its component groups' sums
// (collateral/clustering/synthetic_group_sums.h); groups with rate bands or an XRS_IO_RATE also
// gather their excess-servicing sums (collateral/clustering/xrs_sums.h).
//
// An XRS band strip, a WACIO strip and the HMBS group sum their pools at their contribution
// type (collateral/clustering/contrib_frac.h). A WACIO strip holds no principal; its pool earns
// the strip's coupon without servicing, and its WACIO weight and coupon are those of the group
// it strips. A band strip's pool with band fractions lies wholly in its band. The HMBS group's
// original balance is the group's own, and its coupon is not averaged again. A note group
// (PNOTE, PNOTE_MAIN, PNOTE_TRUST or a subset group naming notes) averages the notes it names in
// place of their loans (clock/pnote_pools.h).
//
// The deal's pool of a deal opened from one agency pool (pool-deal kinds 2 to 5) takes its
// history speeds from the deal's factor history.
//
// Not built yet (it stops with "<function> for deal <name> is not supported yet"): the tranche
// pools of a child deal.
#pragma once

#include <cstdint>

#include "collateral/clustering/pool_accumulator.h"

struct group;

// With `groupno` only that group is built, else every group, then the deal's pool. `vpools`,
// when given, is a NULL-terminated array of pools used instead of the deal's pool list.
void cm_make_wavg_pips(cmop deal, const int32_t *groupno, pool *const *vpools);
// Builds one group's weighted-average pool from its filled accumulator (`accs` by group number).
void cm_create_wavg_from_vtot_pclp(cmop deal, group *g, pclp *accs);
// 1 when the pool counts for group `groupno`: group 0 takes every pool but those outside a
// partial list of groups (collateral/clustering/partial_group_pools.h), another group the pools
// that lie in it at the current collateral period. A pseudo pool (category 13) counts like any
// other: the pool-type-13 mode that would leave it out (mode 2) is set by no deal or caller
// setting, so it always stands at its default.
int cm_need_to_accum_pool_in_group(cmop deal, pool *pip, int32_t groupno);
// The balance-weighted coupon, servicing fee and remaining term of the pools in `members` that
// count for `rep`'s group. With a group the group's coupon fields take `rep`'s coupon and fee.
// Mode 0 stores the averages on `rep`'s cluster record, mode 1 makes them `rep`'s coupon and
// fee.
void cm_cluster_wavg(cmop deal, group *g, pool *members, pool *rep, int32_t mode);
