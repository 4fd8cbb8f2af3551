// The hand-over of one transaction of a pool (a purchase, a sale, a redemption) to the pool
// cash-flow hook that ocmo_get_collat_cf installs, as one period of the pool's block.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;

// One transaction; the callers zero it before filling it.
struct transact_pool_cf {
  int32_t tpc_closed = 0;         // the pool leaves the deal: its standing balances are not shown
  int32_t tpc_interest_given = 0; // the transaction carries interest of its own
  double tpc_principal = 0.0;     // negative for a sale
  double tpc_interest = 0.0;
  double tpc_loss_principal = 0.0;
  double tpc_recov_principal = 0.0;
};

// The pool's 1-based position in the deal's pool list; 0 when it is not in it.
int32_t cm_pool_list_position(cmop deal, const pool *pip);
// Whether the top handle asks for a pool's transactions as periods of their own (bit 2 of
// ocmo_get_collat_cf_mode) and the deal does not run as a child of its parent.
bool cm_host_wants_transactions(cmop deal);
// Posts the transaction into the current collateral period of the pool's block (the calling
// thread's pool block, or the deal's) and hands that period to the hook. Nothing happens unless
// the deal has the hook and the top handle asks for transactions (bit 2 of
// ocmo_get_collat_cf_mode), nor when the deal runs as a child of its parent. `pool_no` 0 looks
// the pool's position up. A whole run keeps no engine work record for the pool: the block's
// period holds the pool's standing balances already, and they stay.
void cm_provide_transact_pool_cashflows(cmop deal, pool *pip, int32_t pool_no,
                                        const transact_pool_cf &trx);
