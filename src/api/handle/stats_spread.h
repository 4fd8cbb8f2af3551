// The yield whose spread over the handle's yield curve, read at the stream's modified duration
// for that very yield, equals a given spread (yield-curve spread methods 2 and 3 of the
// statistics).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// What the spread function needs between root-finder calls: the deal, the tranche and the two
// balances of the position.
struct cm_spread_at_md {
  cmop deal;
  int32_t spread_trno;
  double spread_curbal; // current balance of the position
  double spread_trbal;  // balance of the tranche
};

// The spread y - Y(D(y)) in percent at yield y: the price at y (plain, with the handle's
// accrued interest), its modified duration D on the utility memory block and the curve yield Y
// at maturity D by the handle's spread method. 9999999.0 when the price, the duration or the
// curve reading is not computable.
double cmo_stats_do_spread_at_md(const cm_spread_at_md &s, double y);

// The yield at which cmo_stats_do_spread_at_md gives `spread`, searched over the brackets of
// the yield search; 9999999.0 when none finds it.
double cmo__solve_spread_at_md(cmop deal, int32_t trno, double spread, double curbal,
                               double trbal);
