#include "analytics/stats/bond_option_yields.h"

#include "clock/deal_clock.h"
#include "deal/errors/not_supported.h"

void cmo__bond_yield_to_opt(cmop deal, pi_bond *, double, double) {
  if (deal->hdr.family != CMO_BOND_DATA_FAMILY) return;
  cm_not_supported(deal, "Yields to the option dates of a bond-data deal",
                   "cmo__bond_yield_to_opt");
}
