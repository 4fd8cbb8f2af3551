#include "analytics/stats/bond_option_yields.h"

#include "analytics/bondpools/deal_bond_record.h"
#include "deal/errors/not_supported.h"

void cmo__bond_yield_to_opt(cmop deal, pi_bond *, double, double) {
  if (!cm_is_bond_data_deal(deal)) return;
  cm_not_supported(deal, "Yields to the option dates of a bond-data deal",
                   "cmo__bond_yield_to_opt");
}
