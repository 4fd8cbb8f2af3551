// The bond calculator bridges of the tranche statistics: the position's face is put into the
// calculator record, full prices are asked for, and the record's cash-flow mode, clean flag and
// accrued interest are left as they were.
#include "analytics/stats/bond_bridges.h"

#include <cmath>

#include "api/ocmo_bond.h"

namespace {

// The marker "what is outstanding" is not an amount: it keeps its meaning at any face.
void scale_amount(double &amount, double scale) {
  if (amount != BD_ALL_OUTSTANDING) amount *= scale;
}

void rescale_to_position(bd *b, double amount) {
  if (!(amount > 0.01) || !(std::fabs(b->bd_orig_face - amount) > 0.01) || b->bd_face == 0.0)
    return;
  b->bd_recalc = 1;
  const double scale = amount / b->bd_face;
  b->bd_face *= scale;
  scale_amount(b->bd_redemption, scale);
  if (b->bd_sink_amounts)
    for (int32_t i = 0; i < b->bd_n_sink; ++i) scale_amount(b->bd_sink_amounts[i], scale);
}

// Runs the price or yield with the position's face, on full prices, and puts the record's
// cash-flow mode, clean flag and accrued interest back.
template <class Pik, class Plain>
double bridge(bd *b, double value, double amount, Pik pik, Plain plain) {
  const int32_t recalc = b->bd_recalc, clean = b->bd_clean;
  const double accrued = b->bd_accrued;
  rescale_to_position(b, amount);
  b->bd_clean = 0;
  double result = 0.0;
  if (b->bd_n_pik > 0) {
    result = pik(b, value);
  } else {
    if (b->bd_n_index > 0 && b->bd_recalc) bond__ratecalc(b);
    result = plain(b, value);
  }
  b->bd_recalc = recalc, b->bd_clean = clean, b->bd_accrued = accrued;
  return result;
}

} // namespace

double cmo_bd_price(bd *b, double yield, double amount) {
  return bridge(b, yield, amount, bpik__price, bond__price);
}

double cmo_bd_yield(bd *b, double price, double amount) {
  return bridge(b, price, amount, bpik__yield, bond__yield);
}
