/* Additional information about an opened deal: one request, ocmo_addl_info, answers by request
 * code through the request record that the deal's handle holds. The caller fills the inputs,
 * makes the request and reads the results from the same record.
 *
 * List and text results live in buffers of the deal and stay valid until the next request on the
 * handle. A caller who wants to keep one takes it over by changing the record's slot (to NULL,
 * for example) before the next request: the deal then forgets that buffer and the block is the
 * caller's. It comes from the deal's allocation context: without allocation hooks, the C heap
 * (free() releases it). */
#ifndef OCMO_ADDL_INFO_H
#define OCMO_ADDL_INFO_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Unset values of the plain results. */
#define OCMOADDLINFO_RETVAL_INT_NA (-32761)
#define OCMOADDLINFO_RETVAL_LONG_NA (-33332761)
#define OCMOADDLINFO_RETVAL_DBL_NA (-1e29)

/* The request record of a handle. */
typedef struct OCMO_ADDL_INFO {
  void *inpval_pip;     /* the pool or loan a request is about; NULL when none */
  int32_t inpval_date;  /* a date (yyyymmdd) or a period, as the request says */
  int32_t inpval_int;   /* a sub-option, a flag set, a number */
  double inpval_dbl;
  char *inpval_str;     /* a name, an expression, a keyword */
  void *inpval_ptr;     /* a record or an array */
  int32_t retval_int;   /* OCMOADDLINFO_RETVAL_INT_NA when not given */
  int32_t retval_long;  /* OCMOADDLINFO_RETVAL_LONG_NA when not given */
  double retval_dbl;    /* OCMOADDLINFO_RETVAL_DBL_NA when not given */
  int32_t *retval_vint; /* lists in the deal's buffers */
  int32_t *retval_vlong;
  double *retval_vdbl;
  char **retval_vstr;   /* names owned by the deal */
  void **retval_vptr;
  char *retval_ptr;     /* a text result (a few requests: another pointer) */
  void *retval_ptr2;    /* as a rule a pointer into the deal's own data */
  char *retval_msg;     /* the message of a failed request; NULL otherwise */
} OCMO_ADDL_INFO;

/* Answers request `addl_info_type` (with its per-request number `addl_info_no`, 0 where it takes
 * none) through the handle's request record: 0 on success, 1 on failure with the message in
 * retval_msg. A NULL or invalid handle ends the process with "OCMO_ADDL_INFO: bad ocmop". */
OCMO_API int ocmo_addl_info(struct OCMO *ocmop, int addl_info_type, int addl_info_no);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_ADDL_INFO_H */
