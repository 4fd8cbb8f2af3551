// The public entry of the override vector setter (see api/ocmo_override_asset.h): the handle is
// checked by the entry shell; a code outside the vector codes or an asset without its deal is
// refused before anything is written.
#include "api/ocmo_override_asset.h"

#include "api/foundation/entry_shell.h"
#include "collateral/run/override_vectors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/runstate/override_asset_state.h"

const char CMO_MSG_OVRDSET_BAD_CODE[] = "OCMO_SET_ASSET_VECT: vector code %d is not one of 0 to %d";
const char CMO_MSG_OVRDSET_NO_ASSET[] =
    "OCMO_SET_ASSET_VECT: the asset is not a pool record of a deal being run";

void ocmo_ovrdset_asset_vect(OCMO *handle, void *asset, int32_t code, const double *values,
                             int32_t n_vals) {
  ocmo_entry(handle, "OCMO_SET_ASSET_VECT", [&] {
    cmop deal = handle->ocmo_cmop;
    pool *pip = static_cast<pool *>(asset);
    if (code < 0 || code >= OCMOOVRDCF_NCODES) {
      cm_errdief(deal, 0, CMO_MSG_OVRDSET_BAD_CODE, code, OCMOOVRDCF_NCODES - 1);
      return;
    }
    if (!pip || !pip->pi_owner) {
      cm_errdief(deal, 0, "%s", CMO_MSG_OVRDSET_NO_ASSET);
      return;
    }
    cm_ovrdset_asset_vect(pip, code, values, n_vals);
  });
}
