// Prepayment speeds solved from balances: the one speed at which a set of pools, projected by
// the loan calculator, reaches a total balance at an end period, and the speed at which one
// pool ran from an earlier balance to its current one over its last months. Both project the
// pools in one scratch calculator block set up for a plain monthly projection.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

extern const char CMO_MSG_POOLS_PREP_ENDPER[];
extern const char CMO_MSG_POOLS_PREP_UNITS[];

// Context of one pools solve.
struct pools_prep_ctx {
  cmop deal;
  mb *block;
  int32_t startper;
  int32_t endper;
  uint8_t write_back; // the final run at the solved speed writes the pools' projected factors
  pool **pools;       // NULL-terminated
};

// The bracket and absolute tolerance of a pools solve in the loan engine's speed units (1 SMM,
// 2 CPR, 3 PSA, 4 ABS, 5 MHP, 6 HEP, 7 PPC); false for units the solve does not take. The deal's
// PREPAY_SPEED tolerance, when above 0, gives the tolerance a tenth of it.
struct pools_prep_search {
  double lo, hi, tol;
};
bool cm_pools_prep_search(cmop deal, int32_t units, pools_prep_search &search);

// Prepares the block for a plain monthly projection: twelve payments a year, ready to run, no
// per-period callback, the run options the full conversion sets cleared.
void cm_initpcpmbp(cmop deal, mb *block);

// Copies the pool's terms a prepayment projection needs into the block, its periods moved by
// `shift`: coupon and servicing, balance, terms, balloon, first amortising month, the ages (a
// seasoning of at least 1 lengthens the original term to it; a negative age is lengthened to
// 0) and the pool's prepayment curve.
void cm_pip2pcpmbp(cmop deal, mb *block, pool *pip, int32_t shift);

// The pools' total balance at the end period when each is projected from the start period at
// `speed`; a pool whose projection ends before it counts 0.
double cm__do_pools_prep_rate(pools_prep_ctx *ctx, double speed);

// The speed in `units` at which the pools reach `target` in total at `endper`, projected from
// `startper`; 9999999.0 when no speed of the bracket reaches it.
double cm_calc_pools_prep_rate(cmop deal, pool **pools, int32_t startper, int32_t endper,
                               double target, int32_t units);

// The speed in `units` that brings the pool from `earlier_balance` n months ago to its current
// balance; 0.0 when none is found.
double cm_calc_prep_rate(cmop deal, pool *pip, int32_t n, double earlier_balance, int32_t units);
