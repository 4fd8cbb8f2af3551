/* Library state, the settings record's set-up and check, and opening and freeing a deal. */
#ifndef OCMO_DEAL_H
#define OCMO_DEAL_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Open modes of ocmo_deal: 0 and 5 open in pricing mode, the others seasoned. */
enum {
  OCMODEAL_NEW = 0,
  OCMODEAL_SEASONED_WAVG = 1,
  OCMODEAL_SEASONED_CLUSTERS = 2,
  OCMODEAL_SEASONED_SCHED = 5
};

/* Set-up kinds of the settings record. */
enum { OCMOMISC_SETUP_NONE = 0, OCMOMISC_SETUP_MINIMAL = 1, OCMOMISC_SETUP_TYPICAL = 2 };

/* Library state: 0 never started, 1 started, 2 finished. A finished library is not restarted. */
OCMO_API void ocmo_init(void);
OCMO_API int ocmo_initialized(void);
OCMO_API void ocmo_finalize(void);
OCMO_API int ocmo_finalized(void);

/* Environment attributes: key 4 is the only key known (accepted, nothing stored). Any other
 * key writes "Error: unknown key value %d" into the error buffer (when given; room for 40
 * characters) and returns 1. */
OCMO_API int ocmo_env_set_attr(int32_t key, long value, char *errbuf);
OCMO_API int ocmo_env_get_attr(int32_t key, long *value, char *errbuf);

/* The deal name that opens a handle without a deal; ocmo_deal compares the address. */
OCMO_API const char *ocmo_dummy_dealname(void);

/* Sets up the settings record as "MINIMAL" (1) or "TYPICAL" (2); a NULL record gets a new one
 * made by the library (released with ocmo_free_struct). */
OCMO_API OCMOMISC *ocmo_setup_ocmomiscp(OCMOMISC *settings, int32_t kind);
/* The record to open with (a fresh all-zero record of the library's for NULL), or NULL when the
 * record is refused: the reason is then in its error area, with ocmomisc_err_kind 5. */
OCMO_API OCMOMISC *ocmo_check_ocmomiscp(OCMOMISC *settings);

/* The structure factory: kind 0, the settings record, and kind 4, the purchase-replacement
 * record RBC_INFO (ocmo_trading.h). The argument of kind 0 is the set-up name (NULL:
 * "MINIMAL"). */
OCMO_API void *ocmo_make_struct(OCMO *handle, int32_t kind, const void *arg, const char **msg);
/* 0 done (the record pointer nulled), 1 an unknown kind, 2 a record the factory did not make. */
OCMO_API int ocmo_free_struct(OCMO *handle, int32_t kind, void **recordp);

/* Opens a deal: NULL on failure with the reason in the settings record's error area. */
OCMO_API OCMO *ocmo_deal(OCMOMISC *settings, const char *dirs, const char *dealname,
                         int32_t open_mode, long settle_date, int32_t ngrossrates,
                         int32_t nremterms, double *vgrossrates, int32_t *vremterms);
/* ocmo_deal without settings record and settlement date. */
OCMO_API OCMO *ocmo_parse(const char *dirs, const char *dealname, int32_t open_mode,
                          int32_t ngrossrates, int32_t nremterms, double *vgrossrates,
                          int32_t *vremterms);
/* Frees the deal of a topmost handle with everything it owns, then the handle, and nulls the
 * caller's pointer. */
OCMO_API void ocmo_free(OCMO **handlep);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_DEAL_H */
