/*
 * Gets an index value for one month from the caller's own function, if the deal has one. The
 * look-up settles the sub-series name, makes the call under a handle swap, and then sorts the
 * answer into an error, a hand-on or a value. `*value` is written only when the result is true.
 */
#include "api/instruct/index_callback.h"

#include <cstdio>

#include "api/instruct/callback_context.h"
#include "api/ocmo_instruct.h"
#include "deal/errors/errdie.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/run_fields.h"
#include "parser/driver/deal_header_fields.h"

const char CMO_MSG_INSTRUCT_INDEX_NEGATIVE[] =
    " INSTRUCT index function returns: %f for deal %.200s";

namespace {

// The sub-series name the function receives: the caller's, else the default record's.
const char *subname_for(cmop deal, int32_t index, const char *subname) {
  if (subname) return subname;
  const cmo_vindex_info *entry = cm_get_cmip(deal, index);
  // An index without history has no default name to offer, so the function receives null.
  if (!entry || !entry->use.cmi_histp) return nullptr;
  const cmihist *h = cm_subname_to_cmihist(deal, index, nullptr);
  return h && h->cmihist_name[0] ? h->cmihist_name : nullptr;
}

} // namespace

bool cm_instruct_index_value(cmop deal, int32_t index, const char *subname, int32_t date,
                             double *value) {
  auto fcn = reinterpret_cast<ocmo_instruct_index_fcn>(deal->instruct_fcns[CMO_INSTRUCT_INDEX_FCN]);
  if (!fcn) return false;
  // A number the deal does not have raises "Bad index# %d" here.
  if (!cm_get_cmip(deal, index)) return false;
  const char *name = subname_for(deal, index, subname);
  double v = 0.0;
  {
    cm_instruct_swap swap(deal);
    // The date is cut to two-digit year and month: 20240315 / 100 is 202403, and % 10000 leaves
    // 2403.
    v = fcn(swap.handle(), index, name, (date / 100) % 10000, 0, 0);
  }
  // Tested after the swap's scope has closed, so the error is raised with the handle restored.
  if (v < 0.0) {
    char msg[400];
    std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_INDEX_NEGATIVE, v, deal->deal_name.c_str());
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
    return false;
  }
  if (v == OCMO_INSTRUCT_NO_INDEX_VALUE) return false;
  *value = v;
  return true;
}
