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

/* The engine's internal deal record; callers only carry pointers to it. */
struct cmo;
/* The function table of an outsourcing provider. */
struct ocmo_outsource_fcns;

/* The public deal handle. A valid handle carries the magic number 13579. */
typedef struct OCMO {
  int32_t magic;
  struct cmo *deal;              /* the internal deal record the handle owns */
  int32_t state;                 /* state word; put back when an error lands in an entry point */
  int32_t isr_level;             /* call-recording level; 0 while recording runs */
  int32_t outsourced;            /* set when calls go to an outsourcing provider */
  struct ocmo_outsource_fcns *outsource_fcns;
  int32_t ocmo_return_if_error;  /* set: an error returns to the caller instead of ending the
                                    process */
  int32_t ocmo_ith_scenario;
} OCMO;

/* The error information of the last error of a deal. */
typedef struct ERRINFO {
  char *errmsg;      /* the message */
  int32_t errkind;   /* 2 deal file or other, 3 update file, 4 index file, 7 script */
  int32_t errline;   /* line (record number) of the input file */
  int32_t errcolumn; /* 1-based column in that record; 0 when there is none */
  char *errfile;     /* a copy of the input file's name that the caller frees, or NULL */
} ERRINFO;

/* The caller's error callback of a deal: (handle, error information). */
typedef void (*ocmo_deal_errfcn)(OCMO *handle, ERRINFO *info);
/* The process-wide fatal error function: (message, 0); called before the process stops. */
typedef void (*ocmo_global_errfcn)(const char *message, int zero);

/* Limits lower-casing of file names to their file part, for case-sensitive directory names. */
OCMO_API void ocmo_use_case_sensitive_dir(void);

/* Sets the deal's error callback; returns the previous one. */
OCMO_API ocmo_deal_errfcn ocmo_set_deal_errfcn(OCMO *handle, ocmo_deal_errfcn fcn);
/* Sets the fatal error function of the process; returns the previous one. */
OCMO_API ocmo_global_errfcn ocmo_set_global_errfcn(ocmo_global_errfcn fcn);
/* The error information of the deal's last error, or NULL when no error is set. Each call makes
 * a new copy of the file name in errfile, which the caller frees with free(). */
OCMO_API ERRINFO *ocmo_errinfo(OCMO *handle);
/* From inside a callback: marks an error of the caller's, reported once the callback returns. */
OCMO_API void ocmo_raise_errdie(OCMO *handle, ERRINFO *info);

#ifdef __cplusplus
}
#endif

/* The database status check and the library version check. */
#include "ocmo_vscan.h"

#endif /* OCMO_H */
