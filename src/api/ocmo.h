/* The public interface of the cash-flow engine: plain C records and the ocmo_* functions.
 *
 * Records keep their fields in the documented order with fixed-width integers where a field is a
 * 32-bit word; fields that hold addresses are native pointers. */
#ifndef OCMO_H
#define OCMO_H

#include <stdint.h>

#if defined(__GNUC__)
#define OCMO_API __attribute__((visibility("default")))
#else
#define OCMO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Limits lower-casing of file names to their file part, for case-sensitive directory names. */
OCMO_API void ocmo_use_case_sensitive_dir(void);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_H */
