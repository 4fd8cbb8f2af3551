/* Horizon and total return: a tranche bought at settlement at one price or yield and sold at a
 * horizon at another, its return split into coupon interest, principal, reinvestment income and
 * price change, and expressed annualised, over the holding period, bond-equivalent or in money.
 * The control record is made by ocmo_make_struct(handle, OCMO_STRUCT_HRC, NULL, &msg) and
 * freed by ocmo_free_struct(handle, OCMO_STRUCT_HRC, &record). Also the forward move of the
 * settlement that the horizon statistics use. */
#ifndef OCMO_HORIZON_H
#define OCMO_HORIZON_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OCMO_STRUCT_HRC 15

/* Return modes. */
enum {
  OCMOTOTRET_ANNUAL = 0,
  OCMOTOTRET_HORIZON = 1,
  OCMOTOTRET_BEY = 2,
  OCMOTOTRET_DOLLARS = 3
};

/* A return that cannot be computed holds this in every component and the total. */
#define OCMOTOTRET_NOT_COMPUTABLE 8888888.0

typedef struct ochrc {
  int32_t ochrc_trno;          /* tranche number; -998 the handle's statistics parameter chain */
  double ochrc_face;           /* face handed to every statistics call */
  int32_t ochrc_horizon_date;  /* yyyymmdd; 0: settlement plus ochrc_n_months */
  int32_t ochrc_n_months;
  int32_t ochrc_settle_mode_py; /* price/yield mode of ocmo_stats at settlement */
  double ochrc_settle_py_val;
  int32_t ochrc_horizon_mode_py; /* and at the horizon */
  double ochrc_horizon_py_val;
  int32_t ochrc_n_reinv_rates;
  double *ochrc_vreinv_rates;  /* percent, entries 1..ochrc_n_reinv_rates (entry 0 unused) */
  double ochrc_reinv_spread;   /* percent, added to every rate */
  int32_t ochrc_reinv_index;   /* 10000 + index number of the statistics parameters' rates */
  char *ochrc_reinv_index_subname;
  int32_t ochrc_keep_horizon_stats; /* non-zero: the handle's statistics stay at the horizon */
  int32_t ochrc_return_mode;   /* OCMOTOTRET_* */
  double ochrc_ret_interest;   /* results */
  double ochrc_ret_principal;
  double ochrc_ret_reinvest;
  double ochrc_ret_price;
} ochrc;

/* The total return of the record's position in its mode; the components go into the record.
 * The error value is 0.0. */
OCMO_API double ocmo_horizon_return(OCMO *ocmop, ochrc *hrc);

/* The same from plain arguments (horizon n_months months after settlement, no reinvestment index);
 * the components go to the pointers that are not NULL. */
OCMO_API double ocmo_total_return(OCMO *ocmop, int32_t trno, int32_t n_months, double face,
                                  int32_t settle_mode_py, double settle_py_val,
                                  int32_t horizon_mode_py, double horizon_py_val,
                                  int32_t n_reinv_rates, double *vreinv_rates,
                                  double reinv_spread, int32_t keep_horizon_stats,
                                  int32_t return_mode, double *ret_interest,
                                  double *ret_principal, double *ret_reinvest,
                                  double *ret_price);

/* Moves the deal's settlement to fwd_date (yyyymmdd) and refreshes the handle's tranche
 * information; returns the collateral clock's months before the move less those after it.
 * The error value is 0. fwd_option is not used by the library's own work. */
OCMO_API int32_t ocmo_forward_settle_date(OCMO *ocmop, int32_t trancheno, int32_t fwd_date,
                                          int32_t fwd_option);

/* ocmo_forward_settle_date to the handle's settlement date plus fwd_nmonths months, the day of
 * the month kept; with OCMO_TRANCHE_STATSPARAM the date selects a statistics parameter record. */
OCMO_API void ocmo_forward_cashflows(OCMO *ocmop, int32_t trancheno, int32_t fwd_nmonths);

/* The latest ocmo_stats' principal and interest reinvested to `horizon` months at the monthly
 * rates reinv_rates[0..n_reinv_rates-1] (annual percent; the last repeats) plus reinv_spread;
 * flows the payment delay pushes past the horizon are discounted to it. The totals go to
 * reinv_principal and reinv_interest. */
OCMO_API void ocmo_reinv_cashflows(OCMO *ocmop, int32_t trancheno, int32_t horizon,
                                   int32_t n_reinv_rates, double *reinv_rates,
                                   double reinv_spread, double *reinv_principal,
                                   double *reinv_interest);

#ifdef __cplusplus
}
#endif

#endif
