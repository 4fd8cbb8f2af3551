/* The full cash-flow run of an opened deal: its storage codes, its scenario code, the progress
 * callback it asks before the collateral run and the stored-scenario selection of the handle's
 * results. */
#ifndef OCMO_CASHFLOWS_H
#define OCMO_CASHFLOWS_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Storage codes of ocmo_cashflows (a tranche number, 0 or above, keeps only that tranche). */
enum {
  OCMOCFS_NOWHERE = -1,     /* no tranche records are kept */
  OCMOCFS_MEMSTORE = -2,    /* every tranche's records are kept in memory */
  OCMOCFS_SINGLE = -3,      /* treated like a tranche number */
  OCMOCFS_ONLYCOLLAT = -4,  /* collateral only */
  OCMOCFS_ONLYTRANCHES = -5 /* the tranches again over the collateral of the previous run */
};

/* ocmo_ith_scenario that runs only the selected prepayment model's base case. */
#define OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO (-99)

/* Loss types of aggregate default rates and the delinquency type of aggregate rates
 * (cfa_loss_type, cfa_delinq_type): a run with them is made payment by payment. */
enum {
  OCMODEFAULT_VAGGMDR = 16,
  OCMODEFAULT_VORIGAGGMDR = 21,
  OCMODEFAULT_VFWDAGGMDR = 23,
  OCMODELINQTYPE_AGG = 1
};

/* end_period of the pricing run a taxable deal makes for itself. */
#define OCMO_CASHFLOWS_TAXABLE_PRICING_RUN 10291963L

/* The caller's progress callback (ocmo_loan_progress_fcn): asked with code 5 before the
 * collateral run (handle, 0, 5, 0, 1, then five zeros); a non-zero answer stops the run quietly. */
typedef int32_t (*ocmo_loan_progress_fcn_t)(OCMO *handle, int32_t a, int32_t code, int32_t b,
                                            int32_t top, int32_t c, int32_t d, int32_t e,
                                            int32_t f, int32_t g);
#define OCMO_PROGRESS_BEFORE_COLLATERAL 5

/* The speed and index callbacks of a run (the types of cfa_prepay_fcn and cfa_index_fcn). */
typedef void (*ocmo_prepay_fcn_t)(OCMO *handle, void *pool, int32_t arg, int32_t deal_month,
                                  int32_t n_speeds, double *vspeeds);
typedef void (*ocmo_index_fcn_t)(OCMO *handle, int32_t index);

/* Runs the cash flows of the deal for the handle's scenario. Speeds are elements 1 to n_speeds
 * of vspeeds; end_period is 0 unless the deal was opened with a closing schedule; reserved is
 * NULL. Errors reach the caller through the deal's error callback and ocmo_errinfo. */
OCMO_API void ocmo_cashflows(OCMO *handle, long end_period, int32_t speed_type, int32_t n_speeds,
                             double *vspeeds, ocmo_prepay_fcn_t prepay_fcn,
                             ocmo_index_fcn_t index_fcn, int32_t cashflow_storagetype,
                             void *reserved);

/* The empty markers the run puts into the handle's callbacks while the call-start hook runs. */
OCMO_API void ocmo_cashflows_dummy_prepay_fcn(OCMO *handle, void *pool, int32_t arg,
                                              int32_t deal_month, int32_t n_speeds,
                                              double *vspeeds);
OCMO_API void ocmo_cashflows_dummy_index_fcn(OCMO *handle, int32_t index);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_CASHFLOWS_H */
