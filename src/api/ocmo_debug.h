/* Debugging entries of the library: the payment steps' trace window, and three entries the host
 * may call that do nothing. */
#ifndef OCMO_DEBUG_H
#define OCMO_DEBUG_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

struct cmo;

/* Sets the deal's trace window and switches. A negative first period also traces the cash
 * detail; first period + 100000 the rule display, + 10000 the define-variable detail, + 1000 the
 * collateral detail; a negative last period suppresses all output, last period + 1000 traces the
 * rule steps. A negative last date is taken as its absolute value and is not handed to the
 * child deals (unless the deal has worker copies); otherwise the settings go to every child. */
OCMO_API void cmo_talk_a_lot(struct cmo *deal, int32_t first_per, int32_t last_per,
                             int32_t first_date, int32_t last_date);

/* Kept for hosts that call them; they do nothing. */
OCMO_API void wcmo_open_debug_files(void);
OCMO_API void wcmo_close_debug_files(void);
OCMO_API void break_check(void);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_DEBUG_H */
