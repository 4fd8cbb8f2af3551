/* Collateral cash flows handed to the caller: with ocmo_get_collat_cf a host asks to be called
 * with each pool's cash flows while a run computes them, and with the total collateral's. The
 * library calls the host through its own drivers, which check that a run is under way. */
#ifndef OCMO_COLLAT_CF_H
#define OCMO_COLLAT_CF_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

struct pool;

/* The host's pool callback: (handle, pool record, value, principal, interest, cash flow and
 * balance vectors of the pool's block, period, 0, 0). Period 0 of a whole run means the vectors
 * hold every period up to the handle's ocmo_poolcf_nper. */
typedef void (*ocmo_pool_cf_callback)(OCMO *handle, struct pool *pool, int32_t value,
                                      double *principal, double *interest, double *cashflow,
                                      double *balance, int32_t period, int32_t zero1,
                                      int32_t zero2);
/* The host's collateral callback, with the deal's representative pool record and the vectors of
 * collateral group 0; its result is the driver's. */
typedef int32_t (*ocmo_coll_cf_callback)(OCMO *handle, struct pool *pool, int32_t value,
                                         double *principal, double *interest, double *cashflow,
                                         double *balance, int32_t period, int32_t zero1,
                                         int32_t zero2);

/* Installs the callbacks for every later run of the deal (either may be NULL; both NULL remove
 * them). Only the topmost deal's handle may install them. */
OCMO_API void ocmo_get_collat_cf(OCMO *handle, ocmo_pool_cf_callback pool_cf,
                                 ocmo_coll_cf_callback coll_cf);

/* The drivers through which the library calls the host's callbacks; called outside a run they
 * refuse with "... call must be within OCMO_CASHFLOWS". */
OCMO_API void ocmo_pool_cf_driver(OCMO *handle, struct pool *pool, int32_t value,
                                  double *principal, double *interest, double *cashflow,
                                  double *balance, int32_t period);
OCMO_API int32_t ocmo_coll_cf_driver(OCMO *handle, struct pool *pool, int32_t value,
                                     double *principal, double *interest, double *cashflow,
                                     double *balance, int32_t period);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_COLLAT_CF_H */
