// A pool's payment-by-payment engine as the deal's trades see it: where the pool stands after
// the pool periods run so far, and the engine scaled by a factor when the deal buys more of the
// pool or sells part of it. The calculator's outputs are linear in the loan's amounts, so a
// pool scaled by f is its engine with every amount it carries multiplied by f: the work
// record's balances, payments, pipelines and carries, its lag vectors, and the cells of the
// pool's own block from its current period on: the current one is where the pool stands after
// the trade, and the later ones already hold what earlier defaults will recover. Rates,
// fractions, counts and periods stay as they are.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;

// Where the pool's engine stands at the end of a collateral period.
struct cmo_pmt2pmt_standing {
  double balance = 0.0;    // the whole balance, defaults awaiting liquidation included
  double performing = 0.0; // its performing part
  bool running = false;    // the engine has a pool period on or before the collateral period
                           // and its loan has not ended
  bool pays = false;       // the pool's cash flows reach the collateral period: its loan runs,
                           // or ended in a pool period that falls on or after it
};

// The pool's standing at the end of collateral `period` (the current one or an earlier one):
// its own block at the last pool period run that falls on or before it. A pool without an
// engine stands at nothing.
cmo_pmt2pmt_standing cm_pmt2pmt_pool_standing(cmop deal, const pool *pip, int32_t period);

// Whether the pool's engine keeps all its amounts where the scaling reaches them; false after
// the seam was raised (a loan amortising by a schedule or paying by a coupon vector reads
// amounts from the pool's own vectors, and a drawing line from its draw curve).
bool cm_pmt2pmt_engine_scalable(cmop deal, const pool *pip);

// Scales the pool's engine by `factor` (see above). A factor of 0 or less ends the pool: it
// produces nothing from the next collateral period on.
void cm_pmt2pmt_scale_engine(cmop deal, pool *pip, double factor);

// Grows the performing side of the pool's engine by `factor` (a purchase or a
// re-collateralisation of a pool with defaults awaiting liquidation): its performing balance,
// payments and carries are multiplied by it, while its defaulted and delinquent amounts, its
// recoveries due (the lag vectors and the block's later cells) and the flows of the period
// already run stay. Nothing for a factor of 0 or less.
void cm_pmt2pmt_scale_performing(cmop deal, pool *pip, double factor);
