// Share ratio of swap assets (see collateral/loanmodels/swap_share.h).
#include "collateral/loanmodels/swap_share.h"

#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"

double cm_wad_unit_scale(const wad *m) { return m ? m->wad_scale : 1.0; }

double cm_swap_share_ratio(double swap_scale, double ref_scale) {
  // Written as a negation so that a NaN reference scale also gives 0.
  if (!(ref_scale > 0.0)) return 0.0;
  if (swap_scale == ref_scale) return 1.0;
  return swap_scale / ref_scale;
}

void cm_scale_pool_unit_scale(pool *pip, double factor) {
  mb_work *w = pip->run.pi_workp;
  // Factors compound: 0.5 applied twice to 1 leaves 0.25, and after a 0 no later factor restores
  // the scale.
  if (w && w->w_wadp) w->w_wadp->wad_scale *= factor;
}
