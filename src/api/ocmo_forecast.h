/* The caller's forecast records that the additional-info service takes in: the account
 * holdback of a collateral group (request 183), the reset forecast of a deal from a given
 * month on (request 230) with its list of modifications, the transfers between two
 * sub-ledgers of the root class's ledger (request 237) and the CCP holdback of an optional
 * redemption of the whole deal (request 227). The deal copies each record on set-up
 * and owns the copy from then on. Integers are 32-bit; "not available" is -999 for integers and
 * dates and -1e-20 for doubles. */
#ifndef OCMO_FORECAST_H
#define OCMO_FORECAST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Account kinds of a group's holdback slots; the order follows the account-type keywords
 * TOTAL, INTEREST, PRINCIPAL of the deal language. */
#define OCMO_ACCOUNT_TOTAL 0
#define OCMO_ACCOUNT_INTEREST 1
#define OCMO_ACCOUNT_PRINCIPAL 2

/* One account holdback. ocmoahb_type 0: the holdback vector holds fractions of the account;
 * 1: amounts; any other value withholds nothing. Entry p (1..n) of the holdback vector is the
 * holdback of collateral period p, entry n also serves every later period. Entry j (1..m) of the
 * release vector is the fraction of a period's holdback released j periods later; -1.0 ends the
 * list early and makes the rest a loss j-1 periods later; NULL releases nothing. */
typedef struct ocmoahb {
  int32_t ocmoahb_type;
  int32_t ocmoahb_n_holdback;
  double *ocmoahb_v_holdback;
  int32_t ocmoahb_n_release;
  double *ocmoahb_v_release;
} ocmoahb;

/* Kinds of forecast modification (ocmodrf_mod_type). */
#define OCMODRF_MOD_TYPE_DEAL 1
#define OCMODRF_MOD_TYPE_TRANCHE 2
#define OCMODRF_MOD_TYPE_COLLAT 3
#define OCMODRF_MOD_TYPE_TRIGGER 4
#define OCMODRF_MOD_TYPE_OPTREDEEM 5
#define OCMODRF_MOD_TYPE_EXPENSE 6

/* Coupon of a modified tranche: CURRENT keeps the block's kind (floating for a floater whose
 * index is not of kind 1, else fixed). */
#define OCMODRFM_TR_COUPON_TYPE_CURRENT 0
#define OCMODRFM_TR_COUPON_TYPE_FIXED 1
#define OCMODRFM_TR_COUPON_TYPE_FLOAT 2

typedef struct ocmodrf_mod_deal {
  int32_t ocmodrfm_deal_terminate_date;
  int32_t ocmodrfm_deal_reinv_end_date;
} ocmodrf_mod_deal;

typedef struct ocmodrf_mod_tranche {
  int32_t ocmodrfm_tr_trno;
  double ocmodrfm_tr_balance;
  int32_t ocmodrfm_tr_coupon_type;
  double ocmodrfm_tr_fixed_rate;
  int32_t ocmodrfm_tr_float_indexno;
  double ocmodrfm_tr_float_margin;
  double ocmodrfm_tr_float_floor;
  int32_t ocmodrfm_tr_n_balance_sched;
  double *ocmodrfm_tr_v_balance_sched;
} ocmodrf_mod_tranche;

typedef struct ocmodrf_mod_collat {
  double ocmodrfm_collat_balance;
} ocmodrf_mod_collat;

typedef struct ocmodrf_mod_trigger {
  int32_t ocmodrfm_trigger_trigno;
  double ocmodrfm_trigger_targetval;
} ocmodrf_mod_trigger;

typedef struct ocmodrf_mod_optredeem {
  int32_t ocmodrfm_optredeem_optr_optrno;
  int32_t ocmodrfm_optredeem_optrw_date;
} ocmodrf_mod_optredeem;

typedef struct ocmodrf_mod_expense {
  int32_t ocmodrfm_expense_expno;
  char *ocmodrfm_expense_miscval_name;
  char *ocmodrfm_expense_expr;
  int32_t ocmodrfm_expense_n_payments;
  double *ocmodrfm_expense_v_payments;
} ocmodrf_mod_expense;

/* One modification: the type, then the part of that type. */
typedef struct ocmodrf_mod {
  int32_t ocmodrf_mod_type;
  union {
    ocmodrf_mod_deal ocmodrf_mod_deal;
    ocmodrf_mod_tranche ocmodrf_mod_tranche;
    ocmodrf_mod_collat ocmodrf_mod_collat;
    ocmodrf_mod_trigger ocmodrf_mod_trigger;
    ocmodrf_mod_optredeem ocmodrf_mod_optredeem;
    ocmodrf_mod_expense ocmodrf_mod_expense;
  } u;
} ocmodrf_mod;

/* A reset forecast: the reset month (yyyymm00) and its modifications. */
typedef struct ocmodrf {
  int32_t ocmodrf_reset_date;
  int32_t ocmodrf_n_modp;
  ocmodrf_mod **ocmodrf_v_modp;
} ocmodrf;

/* A ledger-transfer forecast. The caller fills the first four fields: the sub-ledgers (numbered
 * from 1) to transfer from and to, and the target amounts, entry p (1..n) for collateral period
 * p (entry 0 not used; the vector may be NULL). The amounts are cumulated and moved when the
 * deal's rules run the ledger action on the root ledger. The rest is the forecast's state as the
 * deal hands it back: the amount still to transfer in the current period (a caller may replace
 * it), the amount transferred since the run started, the previous period's untransferred amount,
 * and the sub-ledger records by number (entry 0 not used). */
typedef struct ocmolxf {
  int32_t ocmolxf_from_ledgerno;
  int32_t ocmolxf_to_ledgerno;
  int32_t ocmolxf_n_targetamts;
  double *ocmolxf_v_targetamts;
  double ocmolxf_cur_target;
  double ocmolxf_cum_xfer;
  double ocmolxf_prev_remain;
  int32_t ocmolxf_n_ledgers;
  void **ocmolxf_v_ledgers;
} ocmolxf;

/* A CCP holdback: part of the proceeds of an optional redemption of the whole deal is kept back
 * (ocmoccphb_type 1: ocmoccphb_amount is a fraction of the redemption's PRICE_P value; 2: an
 * amount; any other kind holds back nothing), and the fraction ocmoccphb_recov_frac of it is
 * paid back ocmoccphb_delay periods after the redemption period (a negative delay counts as 0). */
typedef struct ocmoccphb {
  int32_t ocmoccphb_type;
  double ocmoccphb_amount;
  double ocmoccphb_recov_frac;
  int32_t ocmoccphb_delay;
} ocmoccphb;

#ifdef __cplusplus
}
#endif

#endif /* OCMO_FORECAST_H */
