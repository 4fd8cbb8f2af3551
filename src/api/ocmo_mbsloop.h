/* The agency pool loop: every pool of an agency's master file (or one named pool), month by
 * month, each delivered to the caller's function as the pool record list of a pass-through
 * deal, with the pool's CUSIP and factor history copied into the caller's options record. */
#ifndef OCMO_MBSLOOP_H
#define OCMO_MBSLOOP_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

struct pool;

/* The caller's options of a loop; required. */
typedef struct OCMOMBSLOOP {
  int32_t mbsloop_all_history; /* non-zero: at least 13 months of history */
  char *mbsloop_start_pool;    /* pool to start from or to look up; NULL from the beginning */
  struct pool *mbsloop_pool;   /* mbsloop_single 2: the pool whose factor is handed over */
  char mbsloop_tape;           /* GNMA factor tape 'A', 'B' or 'C' */
  int32_t mbsloop_nhist;       /* months of history, when positive */
  int32_t mbsloop_single;      /* with a start pool: 0 loop from it, else only that pool */
  int32_t mbsloop_asof;        /* out: the month of the pool being delivered, as a date */
  uint8_t mbsloop_hist_items;  /* optional history item bits */
  OCMOMISC *mbsloop_miscp;     /* settings of the master deal; NULL a private zeroed record */
  OCMO *mbsloop_ocmop;         /* the master deal kept between calls (in/out) */
  double *mbsloop_vfactor;     /* optional outputs: the factor history and two further */
  double *mbsloop_vhist_a;     /* history vectors, newest month first */
  double *mbsloop_vhist_b;
  int32_t *mbsloop_vcount_a;   /* optional outputs: the two integer history vectors */
  int32_t *mbsloop_vcount_b;
  char *mbsloop_cusip;         /* out: the pool's CUSIP (at least 10 characters of room) */
} OCMOMBSLOOP;

/* The caller's function: (options, month yymm, pool list, NULL, NULL, 0) for each pool, a
 * non-zero result stops the loop; (options, 0, NULL, message, file, line) reports an error. */
typedef int32_t (*ocmo_mbsloop_fcn)(OCMOMBSLOOP *options, int32_t month, struct pool *pools,
                                    const char *message, const char *file, int32_t line);

/* Loops over the agency's pools for month yymm (0 each pool's latest month, 9999 the latest
 * month with history data); agency -1 loops over FNMA, FHLMC, GNMA and GNM2 in turn until one
 * stops. Returns the number of pools delivered. */
OCMO_API int32_t ocmo_mbspool_loop(OCMOMBSLOOP *options, const char *path, int32_t agency,
                                   int32_t yymm, ocmo_mbsloop_fcn fcn);
/* ocmo_mbspool_loop for the month of an as-of date (yyyymmdd; 0 and 9999 as there). */
OCMO_API int32_t ocmo_run_mbspool_loop(OCMOMBSLOOP *options, const char *path, int32_t agency,
                                       int32_t asof_date, ocmo_mbsloop_fcn fcn);

#ifdef __cplusplus
}
#endif

#endif
