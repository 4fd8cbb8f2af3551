// Scaling collateral by a factor: one pool (buying more of a loan, selling a part of it) or
// every pool of a group (re-collateralisation). The pool's balance at the current collateral
// period is its projection's (payment/trading/trade_projection.h); the later periods of its
// projection are posted again at factor - 1 of their amounts.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "payment/trading/collat_change.h"

struct pool;

// Factor kinds: the base on which a factor is applied.
enum : int32_t {
  FACTOR_ORIGBAL = 0, // the pool is paid down and had no previous balance
  FACTOR_PREVBAL = 1, // the pool's balance is 0 but it had a previous balance
  FACTOR_CURBAL = 2,  // the pool has a current balance
};

// Trade modes of the scaler.
enum : int32_t {
  CMO_TRADE_RECOLLAT = 0,
  CMO_TRADE_RECOLLAT_NEGATIVE = 1,
  CMO_TRADE_BUY = 2,
  CMO_TRADE_SELL = 3,
};

extern const char CMO_MSG_RECOLLAT_UNKNOWN_FACTOR[]; // "Internal error RECOLLAT_PIP_BY_FAC:  unknown FACTOR_xxx"
extern const char CMO_MSG_RECOLLAT_REREMIC_FACTOR[]; // "RECOLLAT_PIP_BY_FAC:  Only FACTOR_CURBAL acceptable for ReREMICS"
extern const char CMO_MSG_BUY_PAID_DOWN[];     // "BUY_COLLAT(\"%s\"): loan \"%s\" already paid down;..."
extern const char CMO_MSG_BUY_SELL_ZERO_ORIG[]; // "BUY_SELL_RECOLLAT_PIP: original balance of pool is zero."

// The pool is handled as a child-deal (re-REMIC) or pseudo pool rather than an ordinary one.
bool cm_trade_child_or_pseudo(const pool *pip);
// The participation share of an amount of a pool in group `groupno`: pi_pct percent below
// 99.999999, else the whole amount.
double cm_trade_participation(const pool *pip, double amount);
// The pool's balance at the current collateral period.
double cm_trade_pool_balance(cmop deal, pool *pip);
// Its performing part: without the defaults awaiting liquidation (a child-deal or pseudo
// pool: pi_curbal).
double cm_trade_pool_performing(cmop deal, pool *pip);
// The pool's balance at the end of the collateral period before the current one, at the
// trades' factor of then (0 for a child-deal or pseudo pool, and in period 0).
double cm_trade_pool_prev_balance(cmop deal, pool *pip);
// Scales the pool by `factor` on base `kind`; returns its balance change. Clears and writes
// chg_int and chg_dflt of the change record. A sale and a negative re-collateralisation scale
// the pool's defaults awaiting liquidation with it (they count in the balance change); the
// other modes grow its performing balance only. Kinds FACTOR_ORIGBAL and FACTOR_PREVBAL restart
// a paid-down pool at the current collateral period with factor - 1 of its original or previous
// balance: it runs on from its terms of the period, its level payment made again for the new
// balance (see trade_projection.h). The host's pool cash-flow hook is told of the trade: a
// transaction of -chg_cash, or without cash of -chg_price times the balance change, and the
// pool's rescaled later periods.
double cm_recollat_pip_by_fac(cmop deal, pool *pip, int32_t mode, double factor,
                              cmo_collat_change &chg, int32_t kind);
// The default pipeline of a pool scaled by `factor` in a sale or negative re-collateralisation:
// the defaults awaiting liquidation (`pipeline`, at the current collateral period) scale with
// the pool, and their change goes into chg_dflt. Their later liquidations and recoveries are in
// the projection's later periods, which the scaler posts at the same factor. No interest goes
// with them (chg_int stays 0): the loan work record accrues none on defaulted balances.
void cm_negative_recollat_fac_default(double factor, double pipeline, cmo_collat_change &chg);
// Mode 2 buys `amount` of cash at `price` (per 100 of par); any other mode sells `percentage`
// percent. A paid-down pool is bought on its previous balance, else on its original balance
// (a child-deal or pseudo pool cannot be). Returns the pool's balance change.
double cm_buy_sell_recollat_pip(cmop deal, pool *pip, int32_t mode, double amount,
                                double percentage, double price, cmo_collat_change &chg);
