// The tranche a tranche request names.
#include "api/addlinfo/tranche_input.h"

#include "api/addlinfo/addl_info_results.h"
#include "deal/items/lookups.h"

trp cm_addlinfo_tranche(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const cmo_items &items = deal->items;
  trp t = nullptr;
  if (no >= 0 && no <= items.cmo_ntranches)
    t = items.cmo_vtranches && no <= items.cmo_nvtranches ? items.cmo_vtranches[no]
                                                          : cmo_trancheno_p(deal, no);
  if (!t) cm_addlinfo_fail(deal, info, CM_ADDLINFO_MSG_TRNUM, no);
  return t;
}
