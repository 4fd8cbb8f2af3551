/* The statistics of one position: ocmo_stats turns a tranche's cash flows of a run (or cash flows
 * the caller hands in, or a kept statistics parameter record) into its balance, accrued interest
 * and, by the price/yield mode, price from yield or yield from price, average lives, modified
 * duration, convexity and trade money, written into the handle's ocmot_* fields. A figure that
 * cannot be computed holds 9999999.0. */
#ifndef OCMO_STATS_H
#define OCMO_STATS_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Price/yield modes of ocmo_stats; OCMOPY_CURPER_FLAG may be added to any of them. */
enum {
  OCMOPY_CASHFLOWS = 0,
  OCMOPY_PRICE_AMOUNT = 1,
  OCMOPY_FULL_AMOUNT = 2,
  OCMOPY_PRICE = 3,
  OCMOPY_FULL_PRICE = 4,
  OCMOPY_YIELD = 5,
  OCMOPY_DISC_MARGIN = 6,
  OCMOPY_YLDCRV_SPREAD = 7,
  OCMOPY_DISC_MARGIN_SEMIANNUAL = 8,
  OCMOPY_FORECASTED_CASHFLOWS = 9,
  OCMOPY_FILL_STATSPARAM = 10,
  OCMOPY_CALC_PRICE_OPTINT = 11,
  OCMOPY_CURPER_FLAG = 128
};

/* Tranche numbers of ocmo_stats that name no tranche: OCMO_TRANCHE_OVERRIDE (ocmo_dates.h), the
 * caller's override vectors (ocmot_vprincipal, ocmot_vinterest, optionally ocmot_vbalance and
 * ocmot_vcashflow, periods 0 to ocmot_matures), and the handle's statistics parameter record. */
enum { OCMO_TRANCHE_STATSPARAM = -998 };

/* The statistics of `trancheno` (0 the residual, 1 to ocmo_ntranches a tranche, or one of the
 * numbers above) for a position of `face` (at most 0.01: the whole tranche) in price/yield mode
 * `py_mode` given `py_val`. Returns 0, or the error value of the entry protocol. */
OCMO_API int ocmo_stats(OCMO *ocmop, int trancheno, double face, int py_mode, double py_val);

#ifdef __cplusplus
}
#endif

#endif
