/* Override assets: inside the handle's ocmo_override_asset_cf_fcn a host hands an asset's
 * cash-flow vectors to the engine one at a time; the engine's standard child cash flows have
 * the same signature as that function and may be installed as it. */
#ifndef OCMO_OVERRIDE_ASSET_H
#define OCMO_OVERRIDE_ASSET_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sets override vector `code` (0 VPAYDATES to 22 VNSINTSHORT) of `asset` (the pool record the
 * callback was given) from entries 0 to n_vals of `values`, entry 0 at the control record's
 * base pay date; NULL values set nothing. Every vector of one call must give the same n_vals. */
OCMO_API void ocmo_ovrdset_asset_vect(OCMO *handle, void *asset, int32_t code,
                                      const double *values, int32_t n_vals);

/* The standard child cash flows: fills the asset's vectors from its parsed child deal (running
 * the child first when the control record's user pointer points at a nonzero int32_t run flag).
 * Returns 0. */
OCMO_API int32_t ocmo_standard_override_child_cf_fcn(OCMO *handle, void *asset);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_OVERRIDE_ASSET_H */
