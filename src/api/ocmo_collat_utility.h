/* Small utility calls on an opened deal's collateral and on the handle's yield curve. */
#ifndef OCMO_COLLAT_UTILITY_H
#define OCMO_COLLAT_UTILITY_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

struct pool;

/* The handle's yield curve (ocmo_yldcrv_nodes, ocmo_yldcrv_vals) at the maturity by its spread
 * method; `maturity_used` (may be NULL) gets the maturity read. 0.0 after an error. */
OCMO_API double ocmo_yldcrv_yield_at_maturity(OCMO *handle, double maturity,
                                              double *maturity_used);
/* The user-data word the engine keeps for the pool, or NULL when it has none. */
OCMO_API void *ocmo_get_collat_userdata(OCMO *handle, struct pool *pip);

#ifdef __cplusplus
}
#endif

#endif
