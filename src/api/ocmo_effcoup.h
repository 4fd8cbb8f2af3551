/* The effective coupon of a monthly stream: the coupon rate, paid monthly on each month's
 * opening balance, at which the stream is worth its price at a yield. */
#ifndef OCMO_EFFCOUP_H
#define OCMO_EFFCOUP_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The coupon in percent a year, or 9999999.0 when it cannot be computed. `handle` is not used.
 * price: the stream's price without accrued interest, in the units of the balances; yield:
 * percent a year, semi-annual compounding; principal[1..n]: the principal of each month;
 * balance[0..n-1]: the balance each month starts with; accrued_days: days of interest accrued
 * since the last payment; delay_days: days from the end of a month to its payment. Running out
 * of memory ends the process through ocmo_errdie. */
OCMO_API double ocmo_effcoup_calc(OCMO *handle, double price, double yield, int32_t n,
                                  double *principal, double *balance, int32_t accrued_days,
                                  int32_t delay_days);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_EFFCOUP_H */
