// The later periods of a traded pool. The collateral run has projected every pool over the
// whole run before the rules pay, so a trade in a period must also change the pool's share of
// the periods after it: the pool is projected again as the collateral run projected it (into
// the deal's pool block, nothing posted), and a multiple of its projection's later periods is
// posted into its groups, whose parents then take the new totals of those periods. A bought
// pool is posted with multiple 1; a pool scaled by a factor f adds f - 1 of its own projection.
// When the deal moves pool periods onto collateral periods (POOL_TO_COLL_SHIFT), the balances
// are read from and the periods posted from the shifted block, as the run posted them.
// A pool that a trade restarted after it paid down is projected from its terms at the restart
// (its ages and remaining terms moved on by the periods to it, the scenario read from the
// restart period on), and that projection's periods are moved on to start at the restart period.
#pragma once

#include <cstdint>
#include <vector>

#include "collateral/run/transact_handover.h"
#include "deal/record/deal.h"
#include "payment/trading/trade_definevars.h"

struct mb;
struct pool;

// A pool's projection over the run: its block (collateral periods), its last period and the
// factor the run's earlier trades of the pool put on it.
struct cmo_trade_projection {
  mb *block = nullptr;      // on collateral periods: the shifted block when the deal shifts
  mb *rate_block = nullptr; // the pool's own block (on pool periods), whose rates the posting reads
  int32_t n = 0;      // its last collateral period; 0 without cash flows
  double scale = 1.0; // the pool's figures are the block's times this
  // The pool's share of the deal's COLLAT define-variables, at the block's figures.
  std::vector<cmo_trade_collat_share> collat_shares;
  // The pool's balance at the end of collateral period p (0 outside the projection); it holds
  // the defaults awaiting liquidation.
  double balance(int32_t p) const;
  // The performing part of that balance: without the defaults awaiting liquidation (the whole
  // balance when the run keeps no loss vectors).
  double performing(int32_t p) const;
};

// Projects the pool as the collateral run did (from its restart, when a trade restarted it),
// leaving the groups and the COLLAT define-variables as they are.
cmo_trade_projection cm_trade_project(cmop deal, pool *pip);
// Posts `k` times the pool's figures (the projection's times its scale) of the collateral
// periods after the current one into the pool's groups and its share of the COLLAT
// define-variables, and refreshes the groups' parents' totals for those periods.
void cm_trade_post_later_periods(cmop deal, pool *pip, const cmo_trade_projection &proj, double k);
// Tells the host's pool cash-flow hook of a trade of the pool in the current collateral period:
// the pool's own block is scaled by `scale` (the factor on the block's figures from the trade on)
// from the trade's period on, the transaction `trx` is handed over (when the host asks for
// transactions) and then the pool's periods after it (stage 1, plus 4 with transactions). The
// run handed the host the pool's periods before the rules paid: the later ones come again, as
// they stand after the trade. Nothing without the hook.
void cm_trade_hand_over(cmop deal, pool *pip, const cmo_trade_projection &proj, double scale,
                        const transact_pool_cf &trx);
// Posts a bought pool's periods after the purchase as cm_trade_post_later_periods does and
// hands the host the purchase (the `cash` paid as negative principal) and the pool's periods
// after it, at the scale bought.
void cm_trade_post_bought_pool(cmop deal, pool *pip, const cmo_trade_projection &proj, double k,
                               double cash);
