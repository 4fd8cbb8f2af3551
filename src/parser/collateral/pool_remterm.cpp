// The annuity term of a balance.
#include "parser/collateral/pool_remterm.h"

#include <cmath>

// Solves the level-payment formula for a possibly fractional term: 1000 at 0.01 paying 100 gives
// about 10.6.
double cm_calc_pool_remterm(cmop, double balance, double rate, double payment) {
  // Negated comparisons also turn away NaN.
  if (!(rate > CMO_REMTERM_MIN_RATE) || !(payment > 0)) return -1.0;
  const double left = 1.0 - balance * rate / payment;
  if (!(left > 0)) return -1.0;
  return -std::log(left) / std::log1p(rate);
}
