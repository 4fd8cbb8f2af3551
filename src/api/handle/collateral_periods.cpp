// The collateral run's period count at open.
#include "api/handle/collateral_periods.h"

#include "deal/errors/not_supported.h"

int32_t cmo_setup_collat_cf(cmop deal) {
  if (deal->coll.n_reinv > 0)
    return cm_not_supported(deal, "Collateral run preparation", "with reinvestment collateral");
  if (deal->next_in_tree)
    return cm_not_supported(deal, "Collateral run preparation", "of a deal tree");
  return deal->coll.max_remterm;
}
