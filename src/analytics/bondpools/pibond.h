// The bond block of a pool of a bond-data deal, as filled from bond data records, and the
// conventions the bond calculator takes from it.
#pragma once

#include <cstdint>

#include "api/ocmo_pibond.h"

// What the bond's codes say about its coupons.
struct pibond_flags {
  bool municipal = false;     // pib_type begins with "MB"
  bool us_municipal = false;  // and the country is "USA" or "OUT"
  bool step = false;
  bool feature = false;
  bool pay_in_kind = false;
  bool at_maturity = false;   // interest paid at maturity
  bool bill = false;
};

pibond_flags pibond_classify(const pibond &block);

// Sets bd_market and the settings that go with it from the country and type letters (a
// municipal bond of any country becomes code 21 with bd_odd_method 1). Returns the maturity to
// use: pib_perp_maturity for a bond without stated maturity outside the listed countries, else
// pib_maturity.
int32_t pibond_market_code(const pibond &block, const pibond_flags &flags, bd *b);

// For "USA", "OUT" and countries outside the table (code 38), sets bd_basis from the bond's
// own day-count letters, then bd_yield_basis = bd_basis. Run after get__calender__basis.
void pibond_daycount_basis(const pibond &block, bd *b);
