// The per-loan cash-flow result vectors that a host's pool cash-flow callback reads (the record
// cmo_loancf_vects of deal/runstate/override_asset_state.h): their allocation for a deal family,
// and the lookup by which the loan calculator finds the vectors to write for the pool it runs.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/override_asset_state.h"

struct mb;
struct pool;

// A pool of a credit-default swap (asset types 91 and 93).
bool cm_is_cds_pool(const pool *pip);

// With `free_flag` 0, gives the deal's top deal the per-loan vectors the family needs (where
// missing): the cash-flow adjustment and further loan vectors always, the student-loan group
// when a deal of the family has student loans, the reverse-mortgage group when a pool has a
// reverse-mortgage record, the extra loan vector when a pool is a credit-default swap. With `free_flag` 1, frees them all.
// The family is the top deal and the child deals its pools reach. `block`, `env` and
// `deal_vects` name the pool block and environment the vectors serve and whether the deals'
// own vectors are wanted too; the vectors are kept once, by the top deal.
void cm_alloc_loancf_vects_mbp(cmop deal, mb *block, cmoenv *env, int32_t free_flag,
                               int32_t deal_vects);

// The per-loan vectors into which the loan calculator writes the pool `deal` runs, or NULL: none
// allocated, a pool worker's copy (whose pools reach the host through kept records), or a run on
// threads (child deals and workers would write into the same vectors at once). The view shows
// no per-loan vectors for such pools.
cmo_loancf_vects *cm_loancf_vects(cmop deal);

// Empties every per-loan vector the family keeps (the extra loan vector, the reverse-mortgage,
// student-loan, cash-flow adjustment and further loan groups, the delinquent amount among them)
// before a pool is projected: a loan writes only the periods and groups it uses (none when its
// periods run without the per-period loan callback), and must not show what the previous pool
// or run left there.
void cm_clear_loancf_vects(cmop deal);
