/* Payment-by-payment runs: the caller prepares a run with ocmo_set_pmt_to_pmt_mode, then pays
 * it one month a call with ocmo_pay_1period (months 1, 2, ... in sequence) until that returns 1.
 * Between months ocmo_pay_1period_info evaluates an expression of the deal at its current
 * state; inside the per-period information callback ocmo_buy_collat and ocmo_sell_collat trade
 * collateral. */
#ifndef OCMO_PMT_TO_PMT_H
#define OCMO_PMT_TO_PMT_H

#include "ocmo.h"
#include "ocmo_trading.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The prepayment callback of the mode: (top deal's handle, the pool record, the pool's count in
 * the period, the pool period, the calendar month 1 to 12, 0); it returns the pool's
 * prepayment rate for the month. */
typedef double (*ocmo_pmt_prepay_fcn_t)(OCMO *handle, void *pool, int32_t ith, int32_t period,
                                        int32_t month, int32_t zero);
/* The index callback of the mode: (handle, index number, 0); it returns the index's rate for the
 * month. ocmo_index_current_subname names the sub-index asked for ("NONAME" for none). */
typedef double (*ocmo_pmt_index_fcn_t)(OCMO *handle, int32_t index, int32_t zero);

/* index_option of ocmo_set_pmt_to_pmt_mode that keeps the index forecasts as they are. */
#define OCMO_PMT_KEEP_INDEX_OPTION "KeepIndexV"

/* Codes of the progress callback (ocmo_loan_progress_fcn) in a run paid month by month: each
 * paid month, and the run about to start. */
#define OCMO_PROGRESS_PAID_MONTH 3
#define OCMO_PROGRESS_RUN_START 5

/* With a prepayment callback: prepares the run paid month by month and starts it (month 1 is
 * next); cashflow_storagetype is OCMOCFS_MEMSTORE or a tranche number; index_fcn NULL takes the
 * index's current value; index_option "KeepIndexV" keeps the forecasts. With a NULL prepayment
 * callback: switches the mode off. run_arg is handed to an outsourcing provider only. */
OCMO_API void ocmo_set_pmt_to_pmt_mode(OCMO *handle, long run_arg,
                                       ocmo_pmt_prepay_fcn_t prepay_fcn,
                                       ocmo_pmt_index_fcn_t index_fcn,
                                       int32_t cashflow_storagetype, const char *index_option);

/* Pays month ith_month (one more than the last paid) and, when vprinc is not NULL, writes the
 * month's principal, interest, cash flow and balance of each selected tranche into the four
 * arrays. Returns 0 while the run goes on, 1 when it is complete (or the progress callback
 * stopped it); 1 on an error. */
OCMO_API int ocmo_pay_1period(OCMO *handle, int ith_month, double *vprinc, double *vint,
                              double *vcf, double *vbal);

/* The value of a deal expression at the deal's current state; 0.0 on an error. */
OCMO_API double ocmo_pay_1period_info(OCMO *handle, const char *expr);

/* Sale kinds of ocmo_sell_collat; sell_amt is the quantity to sell as the kind defines it. */
#define SELLTO_COLL 0
#define SELLTO_COLL_PRINC_AMT 1

/* Collateral trades, only from inside ocmo_info_1period_fcn while a month is paid. */
OCMO_API void ocmo_buy_collat(OCMO *handle, RBC_INFO *rbc_list, int fund_from_type,
                              int fund_from_groupno, double buy_collat_amt);
OCMO_API void ocmo_sell_collat(OCMO *handle, RBC_INFO *rbc_list, int sell_collat_type,
                               double sell_price, double sell_amt);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_PMT_TO_PMT_H */
