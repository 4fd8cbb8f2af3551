// Posting one collateral period of one pool into the groups it feeds: its own group and the
// subset groups its list names, with the period's rate amounts and group rate accumulators, the
// pure-IO and negative-amortisation checks and the period-end hand-off (shortfalls, mortgage-due
// amounts, strip penalties). The pool block is already on collateral periods; the groups must
// have been cleaned for the period (collateral/groups/period_cleanup.h): nothing is cleared here.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct mb;
struct pool;

// Pass bits: a student-loan pool whose status blocks feed the plain subset groups apart (1);
// one student-loan status block (2: no own, strip, HMBS or note group, no period-end hand-off).
enum : int32_t {
  CMO_POST_SKIP_SUBSETS = 1,
  CMO_POST_STATUS_BLOCK = 2,
};

extern const char CMO_MSG_PURE_IO_NO_NOTIONAL[]; // "CMO_POOL_TO_COLL_1PER: GRP %d is pure io, but mb_vnotional is NULL"
extern const char CMO_MSG_PURE_IO_PRINCIPAL[];   // "CMO_POOL_TO_COLL_1PER: GRP %d is pure io, but mb_vprincipal is $%.2f"
extern const char CMO_MSG_UNEXPECTED_NEGAM[];    // "group %d does not expect negam, but loan %s has negam of %.2f"
extern const char CMO_MSG_MIXED_CF_REINV_TYPE[]; // "For deal %s Asset %s belongs to multiple groups ..."

// Adds collateral period p of the pool (its shifted block `block`; `rate_block` tells whether
// the block's per-period rate vectors hold values) into `own` and its subset groups. `subset`
// lets the subset list be built and is the shortfall records' add flag; `end_rate` adds the
// next period's rate amounts (the pool's last period when the deal reads END rates).
void cm_pool_to_coll_1per(cmop deal, int32_t p, pool *pip, mb *block, mb *rate_block, group *own,
                          int32_t subset, int32_t end_rate, int32_t pass);
