// The value of a pool sold at the deal's termination (or at an optional redemption of its group
// treated as one) and its posting into the pool's block: at the start of a period (kind 1: the
// balance before it is sold and replaces the period's principal) or at its end (kind 0: the
// balance after it is sold and adds to the period's principal).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct mb_work;
struct pool;

// Termination kinds.
enum : int32_t {
  CMO_REDEEM_AT_END = 0,
  CMO_REDEEM_AT_START = 1,
};

// What the two calls of cm_redeem_collat share: set by the caller (the interest-only flag and
// the pool's engine work record), written by the first call (the defaulted balance and what it
// recovers), read by the second.
struct cm_redeem_work {
  int32_t io = 0;                // the pool carries no principal
  double def_bal = 0.0;
  double def_proceeds = 0.0;
  mb_work *workp = nullptr;
};

// First call (`apply` 0): the pool's redemption value at collateral period `p` at `price` (a
// fraction of par), left in the block's mb_redemption_value when a block is given. The balance
// is `balance` at cell p, or p - 1 at the start of a period; without `balance`, the work
// record's. A whole-loan pool sells its performing balance at the price and recovers its
// defaulted balance (at most at the price, at least at a guaranteed loan's recovery floor); the
// PIK balance and a re-securitised pool's unrealized writedowns are not sold.
// Second call (`apply` set): posts the first call's value into `block` as principal (with a
// whole-loan pool's loss and recovery, and its accrued interest when asked) and zeroes
// `balance`[p]. Returns the value.
double cm_redeem_collat(cmop deal, pool *pip, mb *block, double *balance, int32_t p,
                        double price, int32_t kind, int32_t apply, cm_redeem_work *work);

// A pool sold with its accrued interest (its servicing flag, or the caller's terminate-info
// switch) in a whole-loan deal receives into cell `p` of `block` the interest accrued to `date`,
// times `share` (the part of the pool the deal sells); its accrued unpaid interest of the cell is
// then settled. Returns the interest posted (0 when the pool is not sold with it).
double cm_post_redeem_accrued_interest(cmop deal, pool *pip, mb *block, int32_t p, int32_t date,
                                       double share);
