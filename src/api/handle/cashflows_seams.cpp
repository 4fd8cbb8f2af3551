// Stand-ins for the neighbours' run services until they are built.
#include "api/handle/cashflows_seams.h"

#include "deal/errors/not_supported.h"

void cm_payinit(cmop deal, int32_t) { cm_not_supported(deal, "Run initialisation", "cm_payinit"); }

void cm_payloop(cmop deal, int32_t) { cm_not_supported(deal, "Period loop", "cm_payloop"); }

void cm_payfini(cmop deal) { cm_not_supported(deal, "Run end", "cm_payfini"); }

void cm_complete_cfrun(cmop deal) {
  cm_not_supported(deal, "Run completion", "cm_complete_cfrun");
}

int32_t cmo_collat_cf(cmop deal, cmo_pool_speed_fcn, int32_t) {
  cm_not_supported(deal, "Collateral run of a deal", "cmo_collat_cf");
  // Zero periods leaves the handle's count alone, because cm_cf_run_periods replaces ocmo_ncfper
  // only with a larger number.
  return 0;
}
