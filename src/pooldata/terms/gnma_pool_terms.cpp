// The pool-type rules of GNMA and GNMA II pools: payment delay and WAC spread by agency, then
// the term, graduated payments and, for the ARM types, default ARM terms by prefix.
#include "pooldata/masterlist/master_pool_list.h"
#include "pooldata/terms/pool_info_rules.h"

namespace {

enum class gnma_rule {
  arm, t360, construction, gpm3, gpm1, manufactured, project, sf, t180, unknown
};

const pool_rule_row<gnma_rule> gnma_rules[] = {
    {"AR AQ AP AW AZ", gnma_rule::arm},
    {"BD CS SN GN SP SR SW", gnma_rule::t360},
    {"CL", gnma_rule::construction},
    {"GD GA", gnma_rule::gpm3},
    {"GP GR GW", gnma_rule::gpm1},
    {"MH", gnma_rule::manufactured},
    {"PL PN RX", gnma_rule::project},
    {"SF", gnma_rule::sf},
    {"JP FR FW", gnma_rule::t180},
};

// The one-year ARM terms of GNMA ARM pools: margin 1.5, yearly resets capped at 1.0 and a
// lifetime cap 5.0 over the coupon.
void arm_terms(pool_info_block *b) {
  b->mb_arm_margin = 1.5;
  b->mb_arm_resetper = 12;
  b->mb_arm_paymresetper = 12;
  b->mb_arm_resetcap = 1.0;
  b->mb_arm_resetflr = 0.0;
  b->mb_arm_lifecap = b->mb_coupon + 5.0;
  b->mb_arm_term_b = b->mb_arm_term_d = 0.0;
  b->mb_term = 360;
}

// Construction loans run 12 to 60 months; longer terms are the permanent loan's and stay.
void construction_term(pool_info_block *b) {
  const int16_t t = b->mb_term;
  if (t > 60) return;
  b->mb_term = t < 13 ? 12 : t < 25 ? 24 : t < 37 ? 36 : t < 49 ? 48 : 60;
}

// Manufactured-housing pools: the term steps with the term so far, the WAC spread with the
// coupon band.
void manufactured(pool_info_block *b) {
  const int16_t t = b->mb_term;
  b->mb_term = t <= 180 ? 180 : t <= 240 ? 240 : 360;
  const double c = b->mb_coupon;
  struct band {
    double below;
    double spread;
  };
  static const band bands[] = {{8.749, 3.5},   {8.999, 3.25},  {9.249, 2.5},  {9.499, 2.75},
                               {9.749, 2.5},   {11.749, 3.25}, {12.749, 2.75}, {13.749, 3.25},
                               {14.249, 2.75}, {14.749, 3.25}, {15.749, 2.75}, {16.751, 3.25}};
  if (c > 5.999 && c < 7.999) {
    b->mb_wac_spread = 2.0;
    return;
  }
  b->mb_wac_spread = 2.75;
  for (const band &s : bands)
    if (c < s.below) {
      b->mb_wac_spread = s.spread;
      return;
    }
}

} // namespace

int32_t pool_info_gnma(const mpl *m, pool_info_block *b) {
  const bool gnma2 = m->mpl_agency == MPL_GNM2;
  b->mb_delay = gnma2 ? 50 : 45;
  b->mb_wac_spread = gnma2 ? 1.5 : 0.5;
  switch (pool_rule_of(gnma_rules, pool_info_prefix(m), gnma_rule::unknown)) {
  case gnma_rule::arm: arm_terms(b); break;
  case gnma_rule::t360: b->mb_term = 360; break;
  case gnma_rule::construction: construction_term(b); break;
  case gnma_rule::gpm3:
    pool_gpm(b, 3, 4.0, 12);
    b->mb_gpm_initrate = b->mb_coupon - 4.0;
    b->mb_term = 180;
    break;
  case gnma_rule::gpm1:
    pool_gpm(b, 1, 7.5, 60);
    b->mb_term = 360;
    break;
  case gnma_rule::manufactured: manufactured(b); break;
  case gnma_rule::project:
    if (b->mb_term > 500) b->mb_term = 500;
    break;
  case gnma_rule::sf: b->mb_term = b->mb_term < 181 ? 180 : b->mb_term > 240 ? 360 : 240; break;
  case gnma_rule::t180: b->mb_term = 180; break;
  case gnma_rule::unknown: return kPoolInfoUnknown;
  }
  return kPoolInfoSet;
}
