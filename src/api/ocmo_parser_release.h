/* Releasing what a keyword of ocmo_parser hands over to the caller: the prepayment-penalty record
 * of CALLPROT, the promissory-note list of PNOTE, the property list of PROPERTY, the pool list of
 * POOL_LIST and the strings of STRING and CASESTR. These are allocated in the deal's allocation
 * context and must be released through the deal that made them, before it is freed. */
#ifndef OCMO_PARSER_RELEASE_H
#define OCMO_PARSER_RELEASE_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Releases *record, which the keyword named by `keyword` (the command word of the ocmo_parser
 * call) handed over, with everything it owns, and sets *record to NULL. For CALLPROT, PNOTE,
 * PROPERTY and POOL_LIST *record is the pointer read from the result; for STRING and CASESTR it
 * is the returned string itself. 0 when done, also for a NULL record pointer or record; -1 when
 * the call failed, a keyword that hands nothing over among the causes. */
OCMO_API int32_t ocmo_parser_free(OCMO *handle, const char *keyword, void **record);

#ifdef __cplusplus
}
#endif

#endif
