// What a redemption of a pool works with: the deal's share of the pool's principal, and the
// balance below which a pool or a group has nothing left to redeem. The collateral run's
// termination and the pool-by-pool termination of an optional redemption use the same ones.
#pragma once

#include "deal/items/pools.h"

// A balance below it is rounding: nothing is left to redeem.
inline constexpr double kNothingToRedeem = 0.0005;

// The deal's share of the pool's principal, as a fraction: its principal percentage, or the
// whole pool when that is within rounding of 100.
inline double cm_principal_share(const pool *pip) {
  constexpr double kWholeShare = 99.999999;
  return pip->pi_pct < kWholeShare ? pip->pi_pct * 0.01 : 1.0;
}
