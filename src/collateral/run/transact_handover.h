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
  // The principal the deal takes from the pool by the transaction: a purchase paid for is
  // negative, a sale's proceeds positive, as the pool's own principal payments are.
  double tpc_principal = 0.0;
  double tpc_interest = 0.0;
  double tpc_loss_principal = 0.0;
  double tpc_recov_principal = 0.0;
};

// The pool's 1-based position in the deal's pool list; 0 when it is not in it.
int32_t cm_pool_list_position(cmop deal, const pool *pip);
// Whether the top handle asks for a pool's transactions as periods of their own (bit 2 of
// ocmo_get_collat_cf_mode) and the deal does not run as a child of its parent.
bool cm_host_wants_transactions(cmop deal);
// The period of the pool's block (on pool periods) that a transaction in the current collateral
// period fills: that period, or the one after it when the deal moves pool periods onto collateral
// periods and the pool's period of the same number falls into an earlier collateral period (the
// pool period whose cash arrives now is then the next one).
int32_t cm_transact_period(cmop deal, const pool *pip);
// Posts the transaction into period cm_transact_period of the pool's block (the calling
// thread's pool block, or the deal's) and hands that period to the hook. Nothing happens unless
// the deal has the hook and the top handle asks for transactions (bit 2 of
// ocmo_get_collat_cf_mode), nor when the deal runs as a child of its parent. `pool_no` 0 looks
// the pool's position up, and a cash pool's transaction with interest of its own is not handed.
// A whole run keeps no engine work record for the pool: the block's period holds the pool's
// standing balances already, and balance and performing balance stay (the notional balance only
// for an interest-only share) unless the pool leaves the deal. Any other than a cash pool with
// an engine work record (a run period by period) shows what the record carries: its balances,
// its period's defaulting amount, its accrued unpaid interest, its payment-in-kind and forborne
// balances.
void cm_provide_transact_pool_cashflows(cmop deal, pool *pip, int32_t pool_no,
                                        const transact_pool_cf &trx);
