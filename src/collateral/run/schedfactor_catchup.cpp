// The GNMA scheduled-factor catch-up (see collateral/run/schedfactor_catchup.h).
#include "collateral/run/schedfactor_catchup.h"

#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// A null vector is skipped.
void add(double *v, int32_t period, double amount) {
  if (v) v[period] += amount;
}

} // namespace

// The amounts are added to what the vectors already hold, so a second call on the same block would
// count them twice.
void cm_schedfactor_poolcf(cmop, pool *pip, mb *block) {
  if (pip->pi_agency != CMO_AGENCY_GNMA && pip->pi_agency != CMO_AGENCY_GNM2) return;
  if (block->hd.mb_vectsize < 1) return;
  // With an original balance of 1,000,000, a face of 900,000 and a factor of 0.5, a is 50,000; a
  // pi_wac of 6 at full pi_int_pct makes i 250.
  const double a = (pip->pi_origbal - pip->pi_schedfactor_face) * pip->pi_factor;
  const double p = a * pip->pi_pct * 0.01;
  const double i = a * pip->pi_wac / 1200.0 * pip->pi_int_pct * 0.01;
  add(block->mb_vinterest, 1, i);
  add(block->mb_voptimalinterest, 1, i);
  add(block->mb_voptimalinterest_premod, 1, i);
  add(block->mb_vprincipal, 1, p);
  add(block->mb_vcashflow, 1, p + i);
  add(block->mb_vbalance, 0, a);
}
