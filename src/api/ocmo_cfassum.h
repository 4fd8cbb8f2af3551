/* The cash-flow assumptions record `cfassum` (fields `cfa_*`) as the public handle carries it:
 * one scenario's speeds, defaults, severities, recoveries, advances, draws, delinquencies,
 * balloon extensions, status transfers, rate modifications and cash-flow adjustments. A vector
 * field points to count + 1 entries, the count being the field named as its count. */
#ifndef OCMO_CFASSUM_H
#define OCMO_CFASSUM_H

#include <stdint.h>

struct OCMO;

enum {
  OCMO_MAX_BALLOON_EXTENSIONS = 10,
  CMO_N_CFADJ = 7,
  CMO_N_FORB_RECOV = 3,
  CMO_N_STL_TSF = 3,
  CMO_N_DELINQMON = 3
};

enum {
  OCMOCFADJ_ADDL_LOSS = 0, OCMOCFADJ_ADDL_MISCINT = 1, OCMOCFADJ_ADDL_PRINC = 2,
  OCMOCFADJ_ADDL_FORB = 3, OCMOCFADJ_ADDL_ADVANCE = 4, OCMOCFADJ_ADDL_INTLOSS = 5
};

typedef struct cfa_balloonext {
  int32_t balloonext_nmonths;
  int32_t balloonext_amort_type;
  double balloonext_pct_extend;
  double balloonext_coupon_stepup;
  double balloonext_fee_pct;
  int32_t balloonext_fee_apply;
  int32_t balloonext_matured_nmonths;
  int32_t balloonext_matured_anchor;
} cfa_balloonext;

typedef struct cfa_cfadj {
  int32_t cfadj_nfrac;
  double *cfadj_vfrac;
  int32_t cfadj_basis;
} cfa_cfadj;

typedef struct cfaratemod_rec {
  int32_t cfaratemod_applyto; /* 0 none, 255 every loan, else a class bit mask */
  int32_t cfaratemod_method;
  int32_t cfaratemod_ratebasis;
  int32_t cfaratemod_nrate;
  double *cfaratemod_vrate;
} cfaratemod_rec;

typedef struct cfaforb_recov_rec {
  int32_t cfaforb_recov_nfrac;
  double *cfaforb_recov_vfrac;
} cfaforb_recov_rec;

typedef struct cfa_stltsf {
  int32_t cfastltsf_nfrac;
  double *cfastltsf_vfrac;
  int32_t cfastltsf_npayfrac;
  double *cfastltsf_vpayfrac;
  int32_t cfastltsf_max_remterm;
} cfa_stltsf;

typedef struct cfa_stl {
  cfa_stltsf *cfastl_tsfp[CMO_N_STL_TSF];
  int32_t cfastl_word;
} cfa_stl;

typedef struct cfassum {
  int32_t cfa_speed_type;
  int32_t cfa_n_speeds;
  double *cfa_vspeeds;
  int32_t cfa_words1[3]; /* carried over; in a length record [2] is the reallocation marker */
  int32_t cfa_loss_type;
  int32_t cfa_loss_n_defaults;
  double *cfa_loss_vdefaults;
  int32_t *cfa_loss_vdeftypes;
  int32_t cfa_loss_n_severity;
  double *cfa_loss_vseverity;
  int32_t cfa_loss_n_intseverity;
  double *cfa_loss_vintseverity;
  int32_t cfa_loss_recov_lag;
  double *cfa_loss_vpartliq_frac;
  double *cfa_loss_vinit_defaults;
  double *cfa_loss_vinit_severity;
  int32_t cfa_loss_n_recov_lags;
  int32_t *cfa_loss_vrecov_lags;
  int32_t cfa_loss_servicer_advances;
  double cfa_loss_servicer_advance_p_frac;
  double cfa_loss_servicer_advance_i_frac;
  int32_t cfa_loss_n_servicer_advance_frac;
  double *cfa_loss_vservicer_advance_p_frac;
  double *cfa_loss_vservicer_advance_i_frac;
  int32_t cfa_loss_unsched_pay_dd;
  int32_t cfa_loss_balloon_special;
  int32_t cfa_loss_matur_special;
  int32_t cfa_draw_type;
  int32_t cfa_draw_n_rates;
  double *cfa_draw_vrates;
  int32_t cfa_draw_basis;
  int32_t cfa_include_prepaypenalty;
  int32_t cfa_n_prepaypenalty_haircut_rates;
  double *cfa_vprepaypenalty_haircut_rates;
  int32_t cfa_allow_monthly_prepay;
  int32_t cfa_allow_monthly_default;
  int32_t cfa_prepay_method;
  int32_t cfa_revprp_method;
  int32_t cfa_loss_severity_method;
  int32_t cfa_loss_severity_forb_method;
  int32_t cfa_loss_n_delayrec_frac;
  double *cfa_loss_vdelayrec_frac;
  int32_t cfa_reremic_cfs_special;
  int32_t cfa_apply_contracted_balloon_extensions;
  int32_t cfa_n_balloon_extensions;
  cfa_balloonext cfa_vballoon_extensions[OCMO_MAX_BALLOON_EXTENSIONS];
  int32_t cfa_non_performing_n_flags;
  int32_t *cfa_non_performing_vflags;
  int32_t cfa_cure_non_performing;
  double cfa_cure_non_performing_haircut_frac;
  int32_t cfa_ppc_curve_use;
  int32_t cfa_cash_reduce_nfrac;
  double *cfa_cash_reduce_vfrac;
  int32_t cfa_int_reduce_nrate;
  double *cfa_int_reduce_vrate;
  cfa_cfadj cfa_v_cfadj[CMO_N_CFADJ];
  int32_t cfa_force_loan_amort;
  cfaratemod_rec cfa_ratemod;
  cfaratemod_rec **cfa_v_addl_ratemodp;    /* NULL-terminated, or NULL */
  cfaforb_recov_rec cfa_forb_recov;
  cfaforb_recov_rec **cfa_v_addl_forb_recovp; /* exactly 3 entries, or NULL */
  cfa_stl *cfa_stlp;
  int32_t cfa_spserv_balance_basis;
  int32_t cfa_spserv_collect_nfrac;
  double *cfa_spserv_collect_vfrac;
  int32_t cfa_use_hist_delinq;
  int32_t cfa_delinq_type;
  int32_t cfa_n_delinq_rates;
  double *cfa_vdelinq_rates;
  double *cfa_vdelinqmon_rates[CMO_N_DELINQMON]; /* borrowed */
  int32_t cfa_n_delinq_recov_frac;
  double *cfa_vdelinq_recov_frac;
  int32_t cfa_total_repayment_rate;
  double cfa_total_repayment_cap_defaults_frac;
  int32_t cfa_words2[3]; /* carried over; [0] cleared in every copy */
  /* The run's callbacks, stored by OCMO_CASHFLOWS: the speed callback that sets a pool's speeds
   * (handle, pool record, argument, deal month, speed count, speeds) and the index callback that
   * answers with ocmo_index_set (handle, index number). */
  void (*cfa_prepay_fcn)(struct OCMO *handle, void *pool, int32_t arg, int32_t deal_month,
                         int32_t n_speeds, double *vspeeds);
  void (*cfa_index_fcn)(struct OCMO *handle, int32_t index);
  void *cfa_prepay_userp; /* the speed callback's own data word, handed over untouched */
} cfassum;

#endif /* OCMO_CFASSUM_H */
