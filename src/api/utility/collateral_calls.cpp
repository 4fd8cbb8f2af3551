// Utility calls on an opened deal: the handle's yield curve at a maturity, and the user-data word
// the engine keeps for a pool.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_collat_utility.h"
#include "analytics/stats/yield_curve.h"
#include "deal/items/pool_record.h"

extern "C" {

double ocmo_yldcrv_yield_at_maturity(OCMO *handle, double maturity, double *maturity_used) {
  double yield = 0.0;
  const int rc = ocmo_entry(handle, "OCMO_YLDCRV_YIELD_AT_MATURITY", [&] {
    double used = 0.0;
    int32_t search = 0;
    yield = cmo_yldcrv_yield_at_maturity(handle->ocmo_cmop, handle->ocmo_yldcrv_nodes,
                                         handle->ocmo_yldcrv_vals, handle->ocmo_yldcrv_n_nodes,
                                         maturity, &used, &search);
    if (maturity_used) *maturity_used = used;
  });
  return rc == 0 ? yield : 0.0;
}

void *ocmo_get_collat_userdata(OCMO *handle, pool *pip) {
  void *word = nullptr;
  const int rc = ocmo_entry(handle, "OCMO_GET_COLLAT_USERDATA", [&] {
    // The shared blocks of pools without a private one hold no user data.
    if (pip && cm_pi_internal_is_private(pip)) word = pip->pi_internalp->pint_userdata;
  });
  return rc == 0 ? word : nullptr;
}

} // extern "C"
