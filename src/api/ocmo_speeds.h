/* Speed types of a cash-flow run, the entry through which the library calls the caller's speed
 * callback for a pool, and the conversion of a speed into the library's prepayment units. */
#ifndef OCMO_SPEEDS_H
#define OCMO_SPEEDS_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Speed types: the deal language's prepayment units, and the codes of a prepayment model's
 * speeds. */
enum {
  OCMOSPDT_SMM = 11,
  OCMOSPDT_CPR = 12,
  OCMOSPDT_PSA = 13,
  OCMOSPDT_ABS = 14,
  OCMOSPDT_MHP = 15,
  OCMOSPDT_HEP = 16,
  OCMOSPDT_PPC = 17,
  OCMOSPDT_CPY = 18,
  OCMOSPDT_CPP = 19,
  OCMOSPDT_SPR = 20,
  OCMOSPDT_CPB = 21,
  OCMOSPDT_ORIGSMM = 22,
  OCMOSPDT_ORIGCPR = 23,
  OCMOSPDT_ORIGSPR = 24,
  OCMOSPDT_PSJ = 25,
  OCMOSPDT_VORIGAGGSMM = 26,
  OCMOSPDT_HPC = 27,
  OCMOSPDT_HDC = 28,
  OCMOSPDT_PPMDL_PRICING = 50,     /* the prepayment model's pricing speeds */
  /* Prepayment models (also the values of ocmomisc_alteruse.altu_ppmdl_type). */
  OCMOSPDT_PPMDL_DEMO = 51,         /* the built-in demonstration model */
  OCMOSPDT_PPMDL_ADCO_MBS = 52,     /* ADCO mortgage model (libadppovxs.so) */
  OCMOSPDT_PPMDL_ESPIEL = 53,       /* ESPIEL model (libespmodel.so) */
  OCMOSPDT_PPMDL_ORVEXPPF = 55,     /* own prepay-function library; never loadable */
  OCMOSPDT_PPMDL_ADCO_ABS = 56,     /* ADCO asset-backed model (libadabsovx.so) */
  OCMOSPDT_PPMDL_ADCO_MBS_ABS = 57, /* both ADCO models of 52 and 56 */
  OCMOSPDT_PPMDL_ADCO_50 = 58,      /* ADCO 5.0 models (libadppcwrap.so) */
  OCMOSPDT_PPMDL_ADCO_CREDIT = 59,  /* ADCO credit model (libadppcwrap.so) */
  OCMOSPDT_PPMDL_AFT_DEFAULT = 60,  /* AFT default model (libespmodel.so) */
  OCMOSPDT_VSCRIPT = 80,           /* the deal's prepayment script */
  OCMOSPDT_CURVE = 90              /* the speeds read as a prepayment-curve definition */
};

/* Calls the caller's speed callback of the run for one pool (only within OCMO_CASHFLOWS). */
OCMO_API void ocmo_pool_speed_fcn(OCMO *handle, void *pool, int32_t arg);

/* A speed callback that does nothing. */
OCMO_API void ocmo_dummy_speed_fcn(OCMO *handle, void *pool, int32_t arg, int32_t deal_month,
                                   int32_t n_speeds, double *vspeeds);

/* The rate `rate` of speed type `speed_type` converted for the pool in period `period`;
 * 9999999.0 for a NULL handle or pool, or speed type 90. */
OCMO_API double ocmo_convert_prep_rate(OCMO *handle, void *pool, int32_t speed_type,
                                       int32_t unused, double rate, int32_t period);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_SPEEDS_H */
