/* The deal's action log: a text file in which a run records its notable actions (one line
 * each, at or above a minimum amount). */
#ifndef OCMO_ACTION_LOG_H
#define OCMO_ACTION_LOG_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Closes the deal's open log, then opens `filename` for writing (NULL: the deal name, at most 30
 * characters, plus ".log"; the name is folded to lower case) and writes the two header lines.
 * Actions below `min_amount` are not logged; a non-zero `propagate` shares the log with the
 * child deals. The three other ints are not read. Returns 0 when the log is open, 1 when the
 * file does not open, -1 when the call fails. */
OCMO_API int ocmo_open_log(OCMO *handle, const char *filename, int32_t ignored1, double min_amount,
                           int32_t propagate, int32_t ignored2, int32_t ignored3);
/* Closes the deal's log and takes it from its child deals. */
OCMO_API void ocmo_close_log(OCMO *handle);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_ACTION_LOG_H */
