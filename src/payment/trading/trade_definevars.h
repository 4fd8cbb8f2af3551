// The collateral define-variables around a traded pool's projection. The collateral run added
// every pool into the deal's COLLAT define-variables once; projecting a traded pool again runs
// it through the loan callbacks, which would add it a second time. The variables are saved
// before the projection and restored after it, and what the projection added is kept as the
// pool's own share of each variable. A trade that scales the pool's later periods by k then
// scales that share with them: a sum's value, and a weighted sum's or an average's value and
// weight, take k times the share in each period after the trade (a sale of half the pool takes
// out half of it, a purchase adds the bought pool's share). Variables accumulated at parse only
// or only in a time-series evaluation keep their values.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

struct definevar;
struct pool;

// The share of the traded pool in one COLLAT define-variable, by period.
struct cmo_trade_collat_share {
  definevar *dv = nullptr;
  std::vector<double> vals;
  std::vector<double> weights; // empty for a plain sum
};

// Saves the deal's COLLAT define-variables for the scope's life: on leaving it the variables
// hold again what they held on entering it. take_shares() restores them early and returns what
// was added in between.
class cmo_trade_definevar_scope {
public:
  explicit cmo_trade_definevar_scope(cmop deal);
  ~cmo_trade_definevar_scope();
  cmo_trade_definevar_scope(const cmo_trade_definevar_scope &) = delete;
  cmo_trade_definevar_scope &operator=(const cmo_trade_definevar_scope &) = delete;
  std::vector<cmo_trade_collat_share> take_shares();

private:
  void restore();
  std::vector<cmo_trade_collat_share> saved_;
  bool restored_ = false;
};

// Whether a trade of the pool in the current collateral period can carry its later periods into
// the deal's COLLAT define-variables; raises the seam and returns false when it cannot: a
// minimum, maximum, per-loan value or keyed sum that accumulates after the trade has no share
// of one pool to scale, and a pool restarted by the trade is projected from another period.
bool cm_trade_definevars_supported(cmop deal, pool *pip, bool restarted);

// Adds `k` times the shares to the variables in the collateral periods after the current one.
void cm_trade_post_definevars(cmop deal, const std::vector<cmo_trade_collat_share> &shares,
                              double k);
