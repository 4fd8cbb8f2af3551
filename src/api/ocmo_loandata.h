/* Loan-data values of a deal: a named value of a loan or pool, set by the caller as one value
 * or as a per-period forecast, read for a period, and a commercial loan's value built from its
 * properties. The items are the deal's; the caller reaches them through the pool queries. */
#ifndef OCMO_LOANDATA_H
#define OCMO_LOANDATA_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

struct cmo_loandata_item;
struct pool;
struct mb_work;

/* n of ocmo_set_loandata_forecast that sets the item's single value instead of a forecast. */
#define OCMO_LOANDATA_SINGLE_VALUE (-9998)

/* Sets the item's single value (n = OCMO_LOANDATA_SINGLE_VALUE: values[0] and texts[0], either
 * may be NULL) or replaces its forecast by values[0..n] and texts[0..n] (n <= 0: none). The
 * numbers are copied; the texts of a forecast stay the caller's and must outlive it. */
OCMO_API void ocmo_set_loandata_forecast(OCMO *handle, struct cmo_loandata_item *item, int32_t n,
                                         double *values, char **texts);
/* The item's value for a period into the outputs (either may be NULL): 1 when a number was
 * found, else 0; period -1 gives the forecast's last period (0 without one). */
OCMO_API int32_t ocmo_get_loandata_val(OCMO *handle, struct cmo_loandata_item *item,
                                       int32_t period, double *number, char **text);
/* The loan's value of the named item, or the sum over its properties, for the period of the
 * loan's work record (may be NULL), scaled with the loan's balance when `scale` is set: 0 when
 * a value was produced, 1 otherwise with the reason in `message` (may be NULL). */
OCMO_API int32_t ocmo_property_to_loan_forecast(OCMO *handle, struct pool *loan,
                                                struct mb_work *work, const char *name,
                                                int32_t scale, double *out, char **text,
                                                char *message);

#ifdef __cplusplus
}
#endif

#endif
