/* Exchange rates supplied by the caller: inside its foreign-exchange callback the caller hands
 * the engine the dates and rates of the currency pair it was asked for. */
#ifndef OCMO_CURRENCY_H
#define OCMO_CURRENCY_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A currency record of the engine (code, name, number, symbols). */
struct currency_rec;
typedef struct currency_rec *currencyp;

/* The caller's foreign-exchange callback: (handle, from currency, to currency); it must call
 * ocmo_currency_set for the pair. */
typedef void (*ocmo_forex_fcn_t)(OCMO *handle, currencyp from, currencyp to);

/* Sets the rates of the pair (from, to): n + 1 dates (dates[0] = 0, strictly ascending) and
 * rates; rates[k] applies from dates[k] on. Only inside the forex callback. Returns 0, or
 * non-zero after an error (with the handle's ocmo_return_if_error set). */
OCMO_API int32_t ocmo_currency_set(OCMO *handle, currencyp from, currencyp to, int32_t n,
                                   const int32_t *dates, const double *rates);

#ifdef __cplusplus
}
#endif

#endif
