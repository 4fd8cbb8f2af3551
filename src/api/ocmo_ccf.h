/* CCF files: one tranche's projected period cash flows, written from the tranche statistics of
 * a handle and read back as an override asset of another deal; and the per-tranche results
 * string. */
#ifndef OCMO_CCF_H
#define OCMO_CCF_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Modes of accf_rw_mode. */
enum {
  OCMORWCCF_READ_HEADER = 0,     /* header values only; the handle may be NULL */
  OCMORWCCF_READ_CURBAL = 1,     /* header values and the balances as of the cut-off date */
  OCMORWCCF_READ_VECTORS = 2,    /* header values and the wanted vectors of every record */
  OCMORWCCF_WRITE_FROM_STATS = 3 /* write the file from the handle's tranche statistics */
};

/* Text limits; a reader's buffers hold one byte more for the terminating NUL. */
enum { MAX_CCF_COMMENT_STR_LENGTH = 2000, MAX_CCF_ID_STR_LENGTH = 1000 };

/* The parameter record of the CCF writer and reader, owned by the caller. */
typedef struct OCMO_ACCF {
  int accf_rw_mode;
  const char *accf_filename;
  char *accf_errmsg;       /* receives a failure's message; NULL for none */
  char *accf_comment_str;  /* writer: comment or NULL; reader: buffer or NULL */
  char *accf_id1_dealname; /* writer: the deal identifier; reader: buffer or NULL */
  char *accf_id2_trname;   /* writer: the tranche identifier; reader: buffer or NULL */
  long accf_base_paydate;
  long accf_first_forecasted_date;
  long accf_orig_first_paydate;
  int accf_cf_length;      /* reader output; in mode 2 also the vectors' length on entry */
  int accf_notional_flag;
  int accf_no_writedown_flag;
  int accf_princshort_payback_as_int_flag;
  int accf_freq;
  long accf_maturity;
  double accf_face_amt;
  double accf_cur_coupon;
  double accf_cur_balance;
  double accf_cur_unrealized_writedownaccum;
  double accf_cur_pikcurbal;
  long accf_cur_paydate;
  int accf_n_vectors;
  int *accf_vector_types;  /* override cash-flow vector codes */
  double **accf_vectors;   /* each with accf_cf_length + 1 elements */
} OCMO_ACCF;

/* 0 the file was written; 2 it was not (message in accf_errmsg when given). */
OCMO_API int ocmo_override_asset_write_ccf(OCMO *ocmop, OCMO_ACCF *accfp);
/* 0 read; 1 the file cannot be opened; 2 failure (message in accf_errmsg when given). */
OCMO_API int ocmo_override_asset_read_ccf(OCMO *ocmop, OCMO_ACCF *accfp);

/* The request of ocmo_spstr. */
typedef struct SPSTR_INFO {
  int mode;   /* 1 write the text, 2 read a text; other values do nothing */
  int flags;  /* 1 full results, 2 principal and short results, 4 settlement variant, 8 indexes */
  char *text;
} SPSTR_INFO;

/* 0 done; 1 failure. */
OCMO_API int ocmo_spstr(OCMO *ocmop, SPSTR_INFO *infop);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_CCF_H */
