/* CRF files ("Cmo Rates Feed/File"): index-rate vectors and yield curves carried between a
 * caller and the library as a datapipe file. The information record and its lists are made by
 * ocmo_make_struct (kinds OCMO_STRUCT_CRF_INFO, OCMO_STRUCT_CRF_INDEX, OCMO_STRUCT_CRF_YLDCRV)
 * and released by ocmo_free_struct with the same kind and a handle of the deal they were made
 * with; their texts and vectors come from that deal's allocation context. */
#ifndef OCMO_CRF_H
#define OCMO_CRF_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kind codes of ocmo_make_struct and ocmo_free_struct. Freeing kind 20 or 21 frees the whole
 * list from the given record on. */
#define OCMO_STRUCT_CRF_INFO 19
#define OCMO_STRUCT_CRF_INDEX 20
#define OCMO_STRUCT_CRF_YLDCRV 21

/* The last update that makes ocmo_read_crf keep index records whose key names no known index. */
#define CRF_KEEP_UNMATCHED_LASTUPDATE 9901

/* One index-rate vector: the rates from the anchor date on. Element 0 of crfidx_values repeats
 * element 1 and is counted in crfidx_count; the writer never writes it. */
typedef struct CRF_INDEX {
  struct CRF_INDEX *crfidx_next;
  char *crfidx_key;          /* the rate key, upper case */
  int crfidx_indexno;        /* the deal's index number of the key; -1 for an extra or kept name */
  long crfidx_anchordate;    /* yyyymmdd of the first rate */
  long crfidx_lastupdate;    /* epoch seconds of the provider's last update of this rate */
  double *crfidx_values;
  int crfidx_count;
} CRF_INDEX;

/* One yield curve: a rate per maturity node; rates and nodes have crfyc_count entries. */
typedef struct CRF_YLDCRV {
  struct CRF_YLDCRV *crfyc_next;
  char *crfyc_key;           /* the curve key, upper case */
  char *crfyc_fullname;
  long crfyc_lastupdate;     /* epoch seconds of the provider's last update of this curve */
  double *crfyc_rates;
  int *crfyc_nodes;          /* maturity of each node in months */
  int crfyc_count;
} CRF_YLDCRV;

/* The CRF information record. */
typedef struct CRF_INFO {
  const char *crf_filename;
  const char *crf_errmsg;    /* a failure's message: a constant text or the deal's message
                                buffer (valid until the deal's next error) */
  long crf_lastupdate;       /* epoch seconds; written to and read from the file's =ENV line */
  const char **crf_extra_index_names; /* NULL-terminated; names accepted as index keys too */
  CRF_INDEX *crf_index_list;  /* in file order */
  CRF_YLDCRV *crf_yldcrv_list; /* in file order of each curve's first record */
} CRF_INFO;

/* 0 the file was written; 2 it was not (message in crf_errmsg when an information record was
 * given). */
OCMO_API int ocmo_write_crf(OCMO *ocmop, CRF_INFO *crfp);
/* Appends the file's records to the lists: 0 read; 1 no information record or the file cannot
 * be opened; 2 failure, with a message in crf_errmsg and both lists freed. */
OCMO_API int ocmo_read_crf(OCMO *ocmop, CRF_INFO *crfp);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_CRF_H */
