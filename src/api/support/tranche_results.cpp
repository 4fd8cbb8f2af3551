// The per-tranche results of a run.
#include "api/support/tranche_results.h"

#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "payment/interest/tranche_store.h"

const char CMO_MSG_ICF_BAD_SELECTOR[] = "CMO_ICF_TRANCHES:  CMOPAY_TO_xxx?";

void cmo_icf_tranches(cmop deal, int32_t, int32_t, int32_t, int32_t *, int32_t *, int32_t *,
                      int32_t *, int32_t *, int32_t *, double *, double *, double *, double *,
                      int32_t *, int32_t *) {
  if (!cm_cur_scen_dskiop(deal)) return;
  switch (deal->store.pay_tranches_where) {
  case CMO_PAY_TRANCHES_NOWHERE:
    return;
  case CMO_PAY_TRANCHES_SINGLE:
  case CMO_PAY_TRANCHES_MEMORY:
    cm_not_supported(deal, "Per-tranche run results", "cmo_icf_tranches");
    return;
  default:
    cm_errdie(deal, 0, nullptr, CMO_MSG_ICF_BAD_SELECTOR, "", "");
  }
}
