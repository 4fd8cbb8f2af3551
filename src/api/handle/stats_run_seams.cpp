/*
 * Both services only report through cm_not_supported and leave their output arguments untouched.
 */
#include "api/handle/stats_run_seams.h"

#include "deal/errors/not_supported.h"

int32_t ocmo_memstore_ith_scenario(OCMO *handle, int32_t) {
  cm_not_supported(handle->ocmo_cmop, "Stored scenario results of the run",
                   "ocmo_memstore_ith_scenario");
  // Nonzero makes tranche_cashflows treat the tranche as having no record, so position zeroes both
  // accrued amounts.
  return 1;
}

void cmo_icf_tranches(cmop deal, int32_t, int32_t, int32_t, int32_t *, int32_t *, int32_t *,
                      int32_t *, int32_t *, int32_t *, double *, double *, double *, double *,
                      int32_t *, int32_t *) {
  cm_not_supported(deal, "Per-tranche run results", "cmo_icf_tranches");
}
