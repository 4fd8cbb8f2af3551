/*
 * Refuses every request for a tranche's statistics cash flows: it reports the feature as
 * unsupported and returns null, writing nothing through its pointer arguments.
 */
#include "payment/interest/tranche_utilmb_seam.h"

#include "deal/errors/not_supported.h"

mb *cmo_make_tranche_utilmb(cmop deal, int32_t, double, double, double, int32_t, const void *,
                            double *) {
  cm_not_supported(deal, "Statistics cash flows of a tranche of the run", "cmo_make_tranche_utilmb");
  return nullptr;
}
