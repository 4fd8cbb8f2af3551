/* Records a caller fills to change a pool or loan through the additional-info service. */
#ifndef OCMO_POOL_RECORDS_H
#define OCMO_POOL_RECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A loan's arrearage (OCMOADDLINFO_SET_PIARR_INFO in inpval_ptr), field for field the loan's
 * ARREARAGE record: CURBAL, CURPMT, ORIG_PI and REMTERM in months. */
typedef struct PI_ARREARAGE_INFO {
  double piarr_curbal;
  double piarr_curpmt;
  double piarr_orig_pi;
  int32_t piarr_remterm;
} PI_ARREARAGE_INFO;

#ifdef __cplusplus
}
#endif

#endif
