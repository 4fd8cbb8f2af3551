/* Finding a tranche's number from its name. */
#ifndef OCMO_TRANCHENUM_H
#define OCMO_TRANCHENUM_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The number of the tranche named `name` (RESID is 0), or a negative code: -1001 no name, -1002
 * not available, another negative value when the name is no tranche of the deal; -1 when the
 * call fails with ocmo_return_if_error set. */
OCMO_API int32_t ocmo_tranchenum(OCMO *handle, const char *name);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_TRANCHENUM_H */
