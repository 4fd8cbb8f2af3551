/* The public interface of the cash-flow engine: plain C records and the ocmo_* functions.
 *
 * Records keep their fields in the documented order with fixed-width integers where a field is a
 * 32-bit word; fields that hold addresses are native pointers. */
#ifndef OCMO_H
#define OCMO_H

#include <stdint.h>

#include "ocmo_cfassum.h"

#if defined(__GNUC__)
#define OCMO_API __attribute__((visibility("default")))
#else
#define OCMO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The engine's internal deal record; callers only carry pointers to it. */
struct cmo;

/* The parameter record of a target solve (ocmo_solver.h). */
struct OCMOSOLVER;

/* A caller's callback whose arguments the subsystem that calls it defines. */
typedef void (*ocmo_callback_fcn)(void);

/* The caller's error-message function: (user pointer, code, message buffer, top deal's public
 * handle or NULL, 0, 0). Its result is the go-on flag: 0 declines a non-fatal error. */
struct OCMO;
typedef int (*altu_errmsg_fcn_t)(void *userp, int32_t code, char *message, struct OCMO *handle,
                                 int32_t reserved1, int32_t reserved2);
/* The per-pool callback of the collateral alterations: (handle, 0, pool record, 0, mode, value,
 * user pointer, 0, 0); mode -1 with value 1.0 tells that the pool is released. */
typedef int (*altc_pool_fcn_t)(struct OCMO *handle, int32_t zero1, void *pool, int32_t zero2,
                               int32_t mode, double value, void *userp, int32_t zero3,
                               int32_t zero4);
/* Releases the user data of a pool record: (user data, 0). */
typedef void (*altu_pool_userdata_free_fcn_t)(void *userdata, int32_t zero);

/* Alterations of the collateral (the deal keeps a copy). */
typedef struct OCMOMISC_ALTERCOLLAT {
  int32_t altc_ignore_wala;
  int32_t altc_ignore_age;
  int32_t altc_ignore_curpmt;
  int32_t altc_wala_avg_clamp;
  int32_t altc_clear_arm_params;
  int32_t altc_include_prepaypenalty; /* bit set; only bits within 0x3bf are valid */
  int32_t altc_prepricing_reremic;
  int32_t altc_ignore_real_collat;
  int32_t altc_use_raw_opinfo;
  int32_t altc_loanattr_info;
  int32_t altc_tenantname_info;
  altc_pool_fcn_t altc_pool_fcn; /* called for each pool; also when a pool is released */
  void *altc_pool_userp;
  int32_t altc_reremic_info_from;
  int32_t altc_pnote_main_as_collat;
} OCMOMISC_ALTERCOLLAT;

/* Optimisation switches (the deal keeps a copy). */
typedef struct OCMOMISC_ALTEROPT {
  int32_t alto_keep_underlying_pass_thru;
  int32_t alto_keep_duplicated_reremics;
  int32_t alto_keep_independent_groups;
  int32_t alto_keep_valueless_abs_summary_infos;
  int32_t alto_dont_optimize_rules;
  int32_t alto_optimize_allpool_cfspeed;
  int32_t alto_ignore_paiddown_collat;
  int32_t alto_ignore_descriptive_info; /* bit set */
  int32_t alto_optimize_loandata_access;
  int32_t alto_use_mbspool_addl_files;
  double alto_explode_contribution_min;
} OCMOMISC_ALTEROPT;

/* Alternate uses (the deal keeps a copy). */
typedef struct OCMOMISC_ALTERUSE {
  char *altu_base_cdi_path;
  char *altu_base_cdu_path;
  char *altu_single_tranche_only;
  char *altu_predefined_vars;
  char *altu_addl_required_loandata;
  ocmo_callback_fcn altu_altfile_fcn;
  void *altu_altfile_userp;
  altu_errmsg_fcn_t altu_errmsg_fcn;
  void *altu_errmsg_userp;
  void **altu_cross_deals_cachep; /* the caller's variable holding a cross-deal cache */
  void *altu_mbspool_cache;       /* the caller's agency pool-data connection */
  void *altu_ppmdl_finetune;
  char *altu_ppmdl_dirpath;
  void *altu_ppmdl_tuning_fcn; /* the caller's ADCO tuning callback; NULL none */
  int32_t altu_ppmdl_type;
  int32_t altu_ppmdl_ratetype;
  int32_t altu_pars_topdeal_only;
  int32_t altu_ignore_block_accum_shortfalls;
  int32_t altu_use_mbspool_cache;
  int32_t altu_extended_callable_flag;
  int32_t altu_run_taxable_cf;
  int32_t altu_indexdeps_all;
  int32_t altu_cda_use;
  int32_t altu_ignore_cdu_paydate_after;
  int32_t altu_accept_partial_cdu;
  int32_t altu_limit_hist_lookback;
  int32_t altu_use_musip;
  int32_t altu_yldcrv_nodes;
  int32_t altu_cleanup_accuracy_required;
  int32_t altu_allow_child_cf_access;
  int32_t altu_allow_access_known_cf_nmon;
  int32_t altu_latest_report_info;
  char **altu_override_cdu_paths; /* NULL-terminated; each entry begins "A=" or "R=" */
  void *altu_addl_currency_files;
  struct OCMO **altu_loc_cache_ocmop; /* the caller's variable holding an open deal's handle */
  ocmo_callback_fcn altu_parse_control_fcn;
  void *altu_parse_control_userp;
  ocmo_callback_fcn altu_override_asset_parse_fcn;
  int32_t altu_override_asset_accepted;
  void *altu_override_asset_parse_userp;
  ocmo_callback_fcn altu_call_start_fcn;
  void *altu_call_start_userp;
  int32_t altu_parallel_mode;
  int32_t altu_parallel_mode_partition_type;
  int32_t altu_max_n_addl_groups;
  int32_t altu_max_n_addl_items[2]; /* extra tranches and extra expenses */
  int32_t altu_v_max_threads[4];
  altu_pool_userdata_free_fcn_t altu_pool_userdata_free_fcn;
} OCMOMISC_ALTERUSE;

/* Pool clustering settings. */
typedef struct OCMOMISC_CLUSTER {
  int32_t cluster_ngrossrates;
  int32_t cluster_nremterms;
  int32_t cluster_nwalas;
  int32_t cluster_nnetrates;
  double *cluster_vgrossrates;
  int32_t *cluster_vremterms;
  int32_t cluster_with_details;
  int32_t cluster_arm_reset_detail;
  int32_t cluster_narmmargins; /* clusters of each ARM step's margin; above 1 switches the key on */
  int32_t cluster_pct_detail;
  int32_t cluster_with_amort_sched;
  int32_t cluster_draw;
  int32_t cluster_prepaypenalty;
  int32_t cluster_dont_separate_paiddown;
  ocmo_callback_fcn cluster_user_cftype_fcn;
  ocmo_callback_fcn cluster_user_fcn;
  ocmo_callback_fcn cluster_user_free_fcn;
} OCMOMISC_CLUSTER;

/* The caller's settings record for opening a deal. */
typedef struct OCMOMISC {
  int32_t ocmomisc_use_duebill;
  int32_t ocmomisc_use_hist;
  int32_t ocmomisc_use_vindex0;
  int32_t ocmomisc_newdeal_idx;
  int32_t ocmomisc_hide_errmsgs;
  int32_t ocmomisc_clamp_floaters;
  int32_t ocmomisc_make_collat_tranche;
  int32_t ocmomisc_make_xrs_tranche;
  int32_t ocmomisc_closing_sched_case;
  int32_t ocmomisc_explode_pools;
  int32_t ocmomisc_settle_with_cdu_date;
  int32_t ocmomisc_seek_cdi_collat_assumption;
  int32_t ocmomisc_trading_accuracy_not_required;
  int32_t ocmomisc_accept_currency;
  int32_t ocmomisc_accept_extended_index_list;
  int32_t ocmomisc_override_max_cf_vectsize;
  int32_t ocmomisc_error_checking_level;
  int32_t ocmomisc_index_forecast_resolution;
  int32_t ocmomisc_read_whole_idx_file;
  int32_t ocmomisc_instruct_latest_cdu_yymm;
  int32_t ocmomisc_use_outsrc;
  int32_t ocmomisc_nuservals;
  void *ocmomisc_uservals;
  ocmo_callback_fcn ocmomisc_cdi_user_fcn;
  OCMOMISC_ALTERCOLLAT ocmomisc_altercollat;
  OCMOMISC_ALTEROPT ocmomisc_alteropt;
  OCMOMISC_ALTERUSE ocmomisc_alteruse;
  OCMOMISC_CLUSTER ocmomisc_cluster;
  char *ocmomisc_idx_directory;
  char *ocmomisc_idx_filename;
  char *ocmomisc_merge_into_cdi;
  char *ocmomisc_isr_fn;
  ocmo_callback_fcn ocmomisc_parse_progress_fcn;
  ocmo_callback_fcn ocmomisc_instruct_body_fcn;
  ocmo_callback_fcn ocmomisc_instruct_trblk_fcn;
  ocmo_callback_fcn ocmomisc_instruct_trblk_updt_fcn;
  ocmo_callback_fcn ocmomisc_instruct_sched_fcn;
  ocmo_callback_fcn ocmomisc_instruct_collat_fcn;
  ocmo_callback_fcn ocmomisc_instruct_index_fcn;
  char *ocmomisc_instruct_out_fn;
  void *ocmomisc_outsrcp;
  void *ocmomisc_user;
  int32_t ocmomisc_err_kind;
  int32_t ocmomisc_err_recno;
  int32_t ocmomisc_err_col;
  char *ocmomisc_err_record;
  char *ocmomisc_err_msg1;
  char *ocmomisc_err_msg2;
  char *ocmomisc_err_msg3;
  char *ocmomisc_err_report;
  /* The input file the parse error was met in (library-owned text), or NULL: with
   * ocmomisc_err_recno it locates the error of a failed open. */
  char *ocmomisc_err_filename;
  struct OCMO *ocmomisc_opening_ocmop;
  int32_t ocmomisc_deal_settle_date;
  int32_t ocmomisc_tranche_fdate;
  /* Internal block of the library. */
  struct OCMOMISC *ocmomisc_selfp; /* the record's own address when the library allocated it */
  int32_t ocmomisc_setup_kind;     /* 0 not set up, 1 "MINIMAL", 2 "TYPICAL" */
  struct OCMOMISC *ocmomisc_err_textsp; /* the record the library wrote the error texts into */
  int32_t ocmomisc_internal_spare[13];
} OCMOMISC;

/* Call codes of the call-start hook. */
enum {
  OCMOCALLSTART_DEAL = 0,        /* ocmo_deal, before the handle exists */
  OCMOCALLSTART_CASHFLOWS = 1,   /* ocmo_cashflows */
  OCMOCALLSTART_FREE = 2,        /* ocmo_free */
  OCMOCALLSTART_FREE_STRUCT = 3, /* ocmo_free_struct of a settings record */
  OCMOCALLSTART_USE_BV_COLL = 4  /* ocmo_use_bv_coll */
};

/* The record the call-start hook receives (altu_call_start_fcn, called with its address and 0). */
typedef struct OCMOCALLSTART {
  struct OCMOMISC *cs_ocmomiscp; /* the settings record of the call, or NULL */
  struct OCMO *cs_ocmop;         /* the deal handle of the call, or NULL */
  int32_t cs_call_code;
  void *cs_userp;                /* altu_call_start_userp */
} OCMOCALLSTART;
typedef void (*ocmo_call_start_fcn_t)(OCMOCALLSTART *record, int32_t zero);

/* Positions of the outsourcing provider's table (10 and 12 are used by no entry point). */
enum {
  OUTSRC_OPEN = 0, OUTSRC_CASHFLOWS = 1, OUTSRC_STATS = 2, OUTSRC_FREE = 3,
  OUTSRC_TRANCHENUM = 4, OUTSRC_INDEX_SET = 5, OUTSRC_TR_DATE2MONTH = 6,
  OUTSRC_TR_MONTH2DATE = 7, OUTSRC_MONTH2DATE = 8, OUTSRC_DATE2MONTH = 9,
  OUTSRC_TR_FMTDATE = 11, OUTSRC_PAY_1PERIOD = 13, OUTSRC_TRANCHE_BLOCKS = 14,
  OUTSRC_FORWARD_SETTLE_DATE = 15, OUTSRC_COUNT_NPOOLS = 16, OUTSRC_COLLAT_TYPE = 17,
  OUTSRC_GET_SCHEDULE = 18, OUTSRC_SCHEDULE_DEPENDECY = 19, OUTSRC_INDEX_NAME = 20,
  OUTSRC_USE_BV_COLL = 21, OUTSRC_GET_COLLAT_CF = 22, OUTSRC_DATE_CONVERT = 23,
  OUTSRC_N_FCNS = 24
};
/* The outsourcing provider's table: one entry point per position, each taking the arguments of
 * the public entry point it stands for (cast to that entry point's type before the call). */
typedef struct OUTSRC_FCNS {
  ocmo_callback_fcn outsrc_fcns[OUTSRC_N_FCNS];
} OUTSRC_FCNS;

/* Indexes of ocmo_do_optredeems. */
enum { OCMO_OPTRTYPE_OPTIONAL = 0, OCMO_OPTRTYPE_MANDATORY = 1 };
/* ocmo_optredeem_price of a redemption whose principal price is a formula of the run. */
#define OCMO_OPTREDEEM_PRICE_IN_RUN 9999999.0

/* Sizes of the handle's fixed arrays. */
enum {
  OCMO_N_REPORTED_TRANCHE_VALUES = 26, /* reported values of the latest update, per tranche */
  OCMO_N_TRANCHE_DOUBLES = 8,          /* tranche value fields copied as they stand */
  OCMO_N_TRANCHE_INTS = 5,             /* tranche int fields copied as they stand */
  OCMO_DATE_TEXT_SIZE = 20,
  OCMO_PRICE_TEXT_SIZE = 32,
  OCMO_N_SPARE_WORDS = 64,
  OCMO_N_TRANCHE_VECTORS = 148 /* tranche-vector kinds, one per name of ocmotv_name_list */
};

/* The handle's index forecast. */
typedef struct OCMO_INDEX_FCAST {
  int32_t inf_index_fcast_method;
  double *inf_vindex_rates;
  long *inf_vindex_dates;
  int32_t inf_nindex_rates;
  int32_t inf_index_determ_date_method;
  int32_t inf_default_flag;   /* set: a proxy-defined index takes its source index plus spread */
  int32_t inf_callback_asked; /* set when a run's index callback is asked for a rate */
} OCMO_INDEX_FCAST;

/* The waterfall report switch record of the handle. */
typedef struct OCMO_WATERFALL_REPORT {
  int32_t ocmowtrc_report_on;
  int32_t ocmowtrc_first_per; /* first reported period, from 1; 0 no bound */
  int32_t ocmowtrc_last_per;  /* last reported period; 0 no bound */
} OCMO_WATERFALL_REPORT;

/* The parse-control record of the override-asset parse callback (altu_override_asset_parse_fcn):
 * one per deal tree, reached through the top deal's handle (ovrdps_ctrlp) while the callback
 * runs, refilled by the engine before every asset. The callback answers through req_asset_vals
 * (one value per requested code, OCMOOVRDPS_NOT_PROVIDED when not provided) and
 * ovrdps_ctrl_flag. */
typedef struct OCMOOVRDPS_CTRL {
  void *ovrdps_userp;            /* the caller's altu_override_asset_parse_userp */
  int32_t ovrdps_asset_kind;     /* 1 re-REMIC line, 2 loan with loan-level data, 3 other */
  int32_t ovrdps_cf_not_allowed; /* 1 when the asset's cash flows may not be overridden */
  int32_t n_req_attribs;         /* requested attributes, 0 to OCMOOVRDPS_MAX_N_REQ_ATTRIBS */
  int32_t *req_asset_attribs;    /* the requested codes (OCMOOVRDPS_ASSET_*), in request order */
  double *req_asset_vals;        /* the answers, one per requested code */
  int32_t ovrdps_ctrl_flag;      /* OCMOOVRDPS_USE_PARSE, _TAKE_OVER or _TAKE_OVER_ALWAYS */
} OCMOOVRDPS_CTRL;

/* The attribute codes the engine may request. Dates are yyyymmdd; integers are truncated. */
enum {
  OCMOOVRDPS_ASSET_MAX_CF_LENGTH = 0, /* remaining term, months */
  OCMOOVRDPS_ASSET_NOTIONAL_FLAG = 1, /* 0, 1 or 2 (2: the asset pays no principal) */
  OCMOOVRDPS_ASSET_PAY_DAY = 2,       /* 1 to 31 */
  OCMOOVRDPS_ASSET_FREQ = 3,          /* payments per year, 1 to 24 */
  OCMOOVRDPS_ASSET_FINAL_DATE = 4,    /* the asset's final payment date */
  OCMOOVRDPS_ASSET_CURBAL = 5,        /* current balance, at the basis face when one is given */
  OCMOOVRDPS_ASSET_BASIS_FACE = 6,    /* the face the balances 5, 9 and 10 refer to */
  OCMOOVRDPS_ASSET_NO_WRITEDOWN = 7,  /* positive: the asset takes no writedowns */
  OCMOOVRDPS_ASSET_PRINCSHORT_PAYBACK_AS_INT = 8, /* positive: shortfall paybacks as interest */
  OCMOOVRDPS_ASSET_BALANCE_A = 9,
  OCMOOVRDPS_ASSET_BALANCE_B = 10,
  OCMOOVRDPS_ASSET_COUPON = 11,
  OCMOOVRDPS_MAX_N_REQ_ATTRIBS = 12
};

/* ovrdps_ctrl_flag: use the engine's own parse; take the asset over when every requested value
 * was provided; take it over unconditionally. */
enum { OCMOOVRDPS_USE_PARSE = 0, OCMOOVRDPS_TAKE_OVER = 1, OCMOOVRDPS_TAKE_OVER_ALWAYS = 2 };

/* A requested value the callback left as it was. */
#define OCMOOVRDPS_NOT_PROVIDED 8888888.0

/* The public deal handle: the record a caller receives from ocmo_deal and passes to every later
 * call. A valid handle carries the magic number 13579; -13579 once freed; 65125 in a portfolio's
 * dummy handle. Arrays marked owned are released by ocmo_free. */
typedef struct OCMO {
  char *ocmo_dealname; /* owned */
  /* Deal-level information of the tranche fill. */
  int32_t ocmo_deal_mode;
  int32_t ocmo_open_mode; /* 0 and 5 open in pricing mode, the others seasoned */
  int32_t ocmo_deal_category;
  int32_t ocmo_asset_type; /* primary asset type (position in the asset-key list), 0 none */
  int8_t ocmo_asset_subcategory;
  /* The asset family and asset class of the deal: the pool data conversions give whole-loan
     deals of family 2 their asset-class records (class 7 student loans, 9, 16 whole business,
     28 reverse mortgages). 0 none. */
  int32_t ocmo_asset_family;
  uint8_t ocmo_asset_class;
  int32_t ocmo_settle_type;
  int32_t ocmo_pricing_speed_type;
  double ocmo_pricing_speed;
  int32_t ocmo_info_only; /* the deal's information-only parse flag */
  int32_t ocmo_pay_per_year;
  int32_t ocmo_nblocks;
  long ocmo_deal_date;
  int32_t ocmo_deal_month;
  int32_t ocmo_ncfper; /* cash-flow periods of the deal */
  long ocmo_current_deal_date;
  int32_t ocmo_deal_count1;
  struct cmo *ocmo_deal_wordp; /* the internal deal, for the deal-internal word */
  void *ocmo_owned_words;
  char *ocmo_index_current_subname;
  int32_t ocmo_max_trancheno; /* tranches are numbered 0 to this value */
  int32_t ocmo_ntranches;     /* the number of tranches after the residual */
  int32_t ocmo_deal_count2;
  long ocmo_settle_date;
  long ocmo_deal_settle_date;
  long ocmo_issue_date;
  long ocmo_collat_date;
  long ocmo_earliest_date;
  long ocmo_later_date;
  long ocmo_settle_pay_date;
  long ocmo_first_pay_date;
  int32_t ocmo_settle_pay_yymm;
  int32_t ocmo_first_pay_yymm;
  int32_t ocmo_cdu_yymm;
  int32_t ocmo_latest_cdu_yymm;
  long ocmo_cdu_date;
  long ocmo_latest_cdu_date;
  int32_t ocmo_n_update_periods;
  int32_t ocmo_uses_bv;
  int32_t ocmo_has_residual;
  int32_t ocmo_collat_trancheno;
  int32_t ocmo_pay_kind;
  char *ocmo_issuer;
  char *ocmo_dealer;
  int32_t ocmo_record_delay;
  int32_t ocmo_max_periods;
  int32_t ocmo_ncoups;
  int32_t ocmo_n_items;
  void **ocmo_vitems;        /* owned, allocated once */
  char **ocmo_vitem_texts;   /* owned, allocated once */
  int32_t ocmo_n_dates;
  int32_t *ocmo_vdates_list; /* owned */
  double *ocmo_vdates_vals;  /* owned */
  int32_t ocmo_ngroups;
  void *ocmo_vgroups;
  long ocmo_issue_cdu_date;
  long ocmo_first_cdu_date;
  /* Per-tranche arrays, one entry per tranche number (owned). */
  char **ocmo_tranche_names; /* "R" for an unnamed tranche 0 */
  char **ocmo_tranche_types;
  char **ocmo_tranche_ids;
  char **ocmo_tranche_agents;
  double *ocmo_tr_orig_face;
  double *ocmo_tr_orig_notional;
  double *ocmo_tr_cur_bal;
  double *ocmo_tr_factor;
  double *ocmo_tr_actual_factor;
  double *ocmo_tr_values[OCMO_N_TRANCHE_DOUBLES];
  long *ocmo_tr_dated_date;
  long *ocmo_tr_next_pay_date;
  long *ocmo_tr_block_dates[2];
  long *ocmo_tr_final_date;
  int32_t *ocmo_tr_int_code;
  int32_t *ocmo_tr_callable;
  int32_t *ocmo_tr_delay;
  int32_t *ocmo_tr_pay_per_year;
  int32_t *ocmo_tr_blocks_differ;
  int32_t *ocmo_tr_fixed_kind;
  int32_t *ocmo_tr_has_flagged_block;
  int32_t *ocmo_tr_kind;
  int32_t *ocmo_tr_index_info;
  int32_t *ocmo_tr_notional_kind;
  int32_t *ocmo_tr_is_notional;
  char **ocmo_tr_text;
  int32_t *ocmo_tr_ints[OCMO_N_TRANCHE_INTS];
  int32_t *ocmo_tr_complement; /* 1 minus ocmo_tr_is_notional */
  /* Per-tranche results of the latest run (owned): period markers counted from the tranche's
   * first period, the larger of the two, the same markers on the deal's period scale, the
   * balance at settlement and the interest accrued up to it. */
  int32_t *ocmo_tr_vfirst_per;
  int32_t *ocmo_tr_vlast_prin_per;
  int32_t *ocmo_tr_vlast_int_per;
  int32_t *ocmo_tr_vlast_cf_per;
  int32_t *ocmo_tr_vlast_prin_dealper;
  int32_t *ocmo_tr_vlast_int_dealper;
  double *ocmo_tr_start_bal;
  double *ocmo_tr_accrued;
  double ocmo_alt_accrued;            /* accrued cash of the tranche ocmo_alt_accrued_trancheno */
  int32_t ocmo_alt_accrued_trancheno; /* -1: none */
  int32_t ocmo_cashflow_storagetype;  /* the storage code of the latest ocmo_cashflows */
  /* 1 when the deal has an optional redemption, 1 when it has more than one (the rest of the
   * summary is at the end of the handle). */
  int32_t ocmo_optredeem_params[2];
  void *ocmo_poolsp;      /* the deal's pool list (not owned) */
  void *ocmo_wavg_poolsp; /* refreshed after re-securitised collateral is re-derived */
  int32_t ocmo_deal_count3;
  struct OCMO *ocmo_topmost_ocmop;
  struct OCMO *ocmo_parent_ocmop; /* NULL for a topmost handle */
  struct OCMO *ocmo_next_ocmop;   /* next handle of the deal tree's chain, topmost first */
  int32_t ocmo_handle_index;      /* position in that chain, 0 for the topmost handle */
  int32_t ocmo_handle_depth;      /* depth in the deal tree, 0 for the topmost handle */
  /* Rating and index information (owned). */
  int32_t ocmo_n_rating_agencies;
  char **ocmo_rating_agencies;
  int32_t ocmo_max_indexno;
  int32_t ocmo_n_indexes_used;
  int32_t ocmo_index_has_subnames;
  int32_t *ocmo_vindex_used;
  int32_t *ocmo_vindex_setting;
  int32_t *ocmo_vindex_nsubnames;
  char **ocmo_vindex_cur_subname;
  long *ocmo_vindex_date;
  double *ocmo_vindex_val1;
  double *ocmo_vindex_val2;
  double **ocmo_vindex_fcast_rates;
  void **ocmo_vindex_recp;
  double *ocmo_tr_reported[OCMO_N_REPORTED_TRANCHE_VALUES]; /* owned */
  struct OCMOMISC_CLUSTER *ocmo_clusterp; /* the handle's clustering settings */
  int32_t ocmo_cluster_toplevel_only;
  int32_t ocmo_bv_coll_mode; /* bond-value collateral mode; 0 off */
  int32_t ocmo_last_transact_set; /* the latest collateral transaction set applied; 0 none */
  void *ocmo_owned_records[2];
  int32_t ocmo_return_if_error; /* set: an error returns to the caller instead of ending the
                                   process */
  int32_t ocmo_do_optredeems[2];
  int32_t ocmo_do_optsink;
  int32_t ocmo_ignore_credits;
  int32_t ocmo_ignore_credsupp_fully_insured;
  int32_t ocmo_credsupp_exclude_defeased;
  int32_t ocmo_credsupp_use_group_directed;
  int32_t ocmo_credsupp_show_negative_values;
  int32_t ocmo_cashflows_force_conv2pmt;
  int32_t ocmo_cashflows_force_daycount_method;
  int32_t ocmo_cashflows_force_businessday_method;
  int32_t ocmo_disallow_cleanup;
  int32_t ocmo_ignore_capflrs;
  int32_t ocmo_ignore_index_capflrs;
  int32_t ocmo_exclude_assets_from_collat_cfs;
  ocmo_callback_fcn ocmo_override_asset_cf_fcn;
  void *ocmo_override_asset_cf_userp;
  ocmo_callback_fcn ocmo_override_pool_cf_fcn;
  ocmo_callback_fcn ocmo_optredeem_fcn;
  ocmo_callback_fcn ocmo_info_1period_fcn;
  int32_t ocmo_info_1period_flag;
  ocmo_callback_fcn ocmo_forex_fcn;
  ocmo_callback_fcn ocmo_replace_buy_collat_fcn;
  int32_t ocmo_buy_collat_max_remterm;
  int32_t ocmo_buy_collat_end_date;
  int32_t ocmo_ith_scenario;
  int32_t ocmo_retain_scenarios;
  int32_t ocmo_scenario_words[4];
  int32_t ocmo_select_ocmot_vect_default;
  long ocmo_latest_mb_date;
  long ocmo_latest_mb_yymm; /* the older yymm form, read while ocmo_latest_mb_date is 0 */
  int32_t ocmo_n_cashflow_reinv_rates;
  double *ocmo_vcashflow_reinv_rates;
  int32_t ocmo_prefund_loan_prep;
  int32_t ocmo_prefund_loan_def;
  int32_t ocmo_prefund_loan_payint; /* 1 after every successful open */
  int32_t ocmo_use_reremic_prev_cf_run_results;
  ocmo_callback_fcn ocmo_opinfo_govern_loancf_fcn;
  ocmo_callback_fcn ocmo_loan_progress_fcn;
  int32_t ocmo_balloonext_nmonths_max;
  int32_t ocmo_force_use_duebill;
  int32_t ocmo_run_asset_cf_till_end;
  int32_t ocmo_get_collat_cf_mode;
  /* The caller's collateral cash-flow callbacks of ocmo_get_collat_cf (ocmo_collat_cf.h; NULL
     none), and what the library's pool hook shows the pool callback beside its arguments: the
     period count of the pool's block, the hand-over stage (1 a pool's run, 2 a note group's
     note, 4 a transaction, 5 a run whose transactions are handed over too) and the pool block's
     further vectors (NULL where the pool has none).
     In a whole-loan deal the view also shows the pool block's five loss vectors (lost interest,
     interest shortfall, recoveries counted as interest, lost principal, recovered principal)
     and, when the caller sets ocmo_poolcf_want_loss_detail, its ten additional vectors (the
     tranche-vector codes 131 to 140, NULL where the block has none); elsewhere they are NULL.
     ocmo_poolcf_loss_view is the whole-loan flag they were last set for. The per-loan vectors
     of the loan being handed over follow: the extra, reverse-mortgage and student-loan vectors,
     the seven cash-flow adjustments (ocmo_poolcf_vcfadj, by OCMOCFADJ_ kind) and the further
     loan vectors (ocmo_poolcf_vaddl; the first is the loan's delinquent amount), and the pool's
     multiplier (ocmo_poolcf_vpool_mult, at the end of the record). */
  ocmo_callback_fcn ocmo_pool_cf_fcn;
  ocmo_callback_fcn ocmo_coll_cf_fcn;
  int32_t ocmo_poolcf_nper;
  int32_t ocmo_poolcf_stage;
  int32_t ocmo_poolcf_want_loss_detail;
  int32_t ocmo_poolcf_loss_view;
  double *ocmo_poolcf_vloss[5];
  double *ocmo_poolcf_vloss_detail[10];
  double *ocmo_poolcf_vnotional_bal;
  double *ocmo_poolcf_vloancf_extra;
  double *ocmo_poolcf_vunreal_wdaccum;
  double *ocmo_poolcf_vimplied_wd;
  double *ocmo_poolcf_vrml[8];
  double *ocmo_poolcf_vstl[9];
  double *ocmo_poolcf_vcfadj[7];
  double *ocmo_poolcf_vaddl[6];
  OCMO_WATERFALL_REPORT *ocmo_waterfall_report;
  cfassum ocmo_cfassum; /* the scenario assumptions of the next run */
  void *ocmo_ppmdl_infop;
  void *ocmo_ppmdl_assump; /* owned: the caller-filled model assumption record (model types 59
                              and 60); NULL when the model has none */
  int32_t ocmo_has_prepay_script; /* 1 while the deal has a prepayment script */
  int32_t ocmo_prepay_speed_lag; /* months before the current period at which the
                                    ocmo_prepay_speed window ends; set by the caller */
  double ocmo_collars_max_speed; /* upper bound of the collar search; 0 the units' default */
  int32_t ocmo_pmt_to_pmt_mode;
  /* Payment-by-payment run: the month last paid (0 after the set-up: month 1 is next), the
     tranche selection of the set-up (OCMOCFS_MEMSTORE or a tranche number), the caller's index
     callback of the mode (NULL when the mode is off), and the run's collateral months (it grows
     while the deal keeps paying past it). */
  int32_t ocmo_pmt_to_pmt_last_month;
  int32_t ocmo_pmt_to_pmt_cf_storagetype;
  ocmo_callback_fcn ocmo_pmt_to_pmt_index_fcn;
  int32_t ocmo_collat_nmonths;
  long ocmo_1st_speed_forecast; /* first speed forecast date (yyyymmdd); 0 none */
  void *ocmo_stats_workp; /* owned */
  double ocmo_stats_pct_princ;
  double ocmo_stats_pct_int;
  void *ocmo_stats_force_currencyp;
  int32_t ocmo_stats_force_daycount_method;
  int32_t ocmo_stats_force_businessday_method;
  int32_t ocmo_stats_force_business_center;
  int32_t ocmo_calc_disc_margin;
  double ocmo_disc_margin;
  char *ocmo_calc_disc_margin_index_subname;
  int32_t ocmo_py_basis_use_bal;
  int32_t ocmo_py_basis_use_original_face;
  int32_t ocmo_yldcrv_spread_method;
  int32_t ocmo_yldcrv_n_nodes;
  double *ocmo_yldcrv_nodes;
  double *ocmo_yldcrv_vals;
  double ocmo_yldcrv_explicit;
  double ocmo_stats_tax_rate;
  double ocmo_stats_cf_cutoff;
  int32_t ocmo_stats_yld_freq;
  int32_t ocmo_stats_ignore_abpd_cfs;
  int32_t ocmo_stats_access_known_cf_nmon;
  int32_t ocmot_delay_days; /* the payment delay of the latest statistics call */
  int32_t ocmo_stats_keep_py_aux;
  int32_t ocmo_stats_keep_dm_aux;
  int32_t ocmo_stats_unscaled;
  int32_t ocmot_trancheno; /* results of the latest ocmo_stats; 9999999.0 not computable */
  int32_t ocmot_accrued_days;
  long ocmot_factor_date; /* yyyymmdd: the date of the update the tranche's factor stands at */
  int32_t ocmot_currency;
  double ocmot_py_factor;
  double ocmot_factor;
  double ocmot_orig_face;
  double ocmot_balance;
  double ocmot_accrued;
  double ocmot_alt_accrued;
  double ocmot_accrued_pct;
  double ocmot_price_amount;
  double ocmot_full_amount;
  double ocmot_price;
  double ocmot_full_price;
  double ocmot_yield;
  double ocmot_yldcrv_spread;
  double ocmot_yldcrv_maturity;
  double ocmot_wal;
  double ocmot_wal_2;
  double ocmot_wal_3;
  double ocmot_wal_net;
  double ocmot_mod_duration;
  double ocmot_convexity;
  double ocmot_netmoney_principal;
  double ocmot_netmoney_accrued;
  double ocmot_netmoney;
  double ocmot_disc_margin;
  double ocmot_disc_margin_semiannual;
  int32_t ocmot_dm_index;
  int32_t ocmot_lockout;
  int32_t ocmot_last_prin_per;
  int32_t ocmot_matures;
  int32_t ocmot_fcast_offset;
  int32_t ocmot_start_lag;
  double *ocmot_py_aux;
  double *ocmot_dm_aux;
  /* The first record of the handle's chain of statistics parameter records (ocmot_statsparam):
   * the caller's own, or the deal's after mode 10 (not owned by the handle); NULL when none. */
  void *ocmot_statsparam;
  double *ocmot_vprincipal;
  double *ocmot_vinterest;
  double *ocmot_vcashflow;
  double *ocmot_vbalance;
  /* The analysed tranche's vectors after ocmo_stats on a tranche (not owned: they point into the
   * deal's results or at a shared vector of zeros): one per tranche-vector kind, NULL for a kind
   * the caller did not select; the fixed vectors of the kinds SCHEDPRINCIPAL to PREPAYPENALTY,
   * EXCESSDEFINT, CLASS_PREPAYPCT, CLASS_ENTITLED, ACCUMCPCAPSHORT, PAYBACKCPCAPSHORT and TAXPV;
   * the pay date (yyyymmdd) of each period; the student-loan status vectors (14 slots). */
  const double *ocmot_vkind[OCMO_N_TRANCHE_VECTORS];
  const double *ocmot_vschedprincipal;
  const double *ocmot_vunschedprincipal;
  const double *ocmot_vaccrdirprincipal;
  const double *ocmot_vaccruedprincipal;
  const double *ocmot_vnotional_bal;
  const double *ocmot_vbegnotional_bal;
  const double *ocmot_voptimalprincipal;
  const double *ocmot_vlossprincipal;
  const double *ocmot_vwritedown;
  const double *ocmot_vwritedownaccum;
  const double *ocmot_voptimalinterest;
  const double *ocmot_vintshortpaidback;
  const double *ocmot_vintshortlost;
  const double *ocmot_vintshorttoaccum;
  const double *ocmot_vintshortaccum;
  const double *ocmot_vintwritedown;
  const double *ocmot_vprepaypenalty;
  const double *ocmot_vexcessdefint;
  const double *ocmot_vclass_prepaypct;
  const double *ocmot_vclass_entitled;
  const double *ocmot_vaccumcpcapshort;
  const double *ocmot_vpaybackcpcapshort;
  const double *ocmot_vtaxpv;
  const int32_t *ocmot_vpaydates;
  const double **ocmot_vstl_status;
  /* The analysed tranche's tax vectors of a taxable deal (owned, replaced by every statistics
   * request on a tranche with tax information; ocmo_free releases them): qualified stated
   * interest (TAXQSI), original issue discount (TAXOID) and their sum (TAXCF), per period. */
  double *ocmot_vtaxqsi;
  double *ocmot_vtaxoid;
  double *ocmot_vtaxcf;
  double ocmo_paydown_tolerance; /* balance a tranche may keep at its end and count as paid down */
  int32_t ocmo_blockinfo_option; /* passed to the block-information builder */
  void *ocmo_blockinfo_list;      /* owned: the last ocmo_tranche_blocks list */
  struct OCMO_ADDL_INFO *ocmo_addl_infop; /* owned: the additional-information request record */
  OCMO_INDEX_FCAST *ocmo_index_fcastp; /* owned */
  void *ocmo_msa_listp;
  int32_t ocmo_outsrc;            /* set: the deal was opened through an outsourcing provider */
  OUTSRC_FCNS *ocmo_outsrc_fcns;  /* the provider's table */
  int32_t ocmo_magic;
  char *ocmo_companion_text;      /* owned */
  struct cmo *ocmo_cmop;          /* the internal deal the handle owns */
  struct OCMOMISC *ocmo_ocmomiscp; /* the caller's settings record given to ocmo_deal, or NULL */
  int32_t ocmo_run_stage; /* 1 opened, 2 run started, 3 settings applied, 4 run complete, 5
                             statistics; put back when an error lands in an entry point */
  int32_t ocmo_n_scenarios;
  /* Optional-redemption dates and flags (owned): the handle fill releases them and leaves them
   * NULL, as nothing fills them yet. */
  long *ocmo_optredeem_dates;
  int32_t *ocmo_optredeem_flags;
  void *ocmo_owned_buffers[3];
  char ocmo_date_text[OCMO_DATE_TEXT_SIZE];   /* the latest formatted date */
  char ocmo_price_text[OCMO_PRICE_TEXT_SIZE]; /* the latest formatted price */
  struct OCMO *ocmo_portf_ocmop; /* on a portfolio's report handle: its internal deal's handle */
  struct OCMOSOLVER *ocmo_solverp; /* the target solve under way (ocmo_solver), else NULL */
  /* The deal's symbol variables as the handle was last filled: their count, names (owned
   * copies) and values. */
  int32_t ocmo_symvar_n;
  char **ocmo_symvar_names;
  double *ocmo_symvar_vals;
  /* The result items of the handle's last ZIP or area lookup in mode 2 or 3 (the deal
   * environment's, not owned), NULL when there are none. */
  struct cmo_loandata_item *ocmo_zipcode_info;
  int32_t isr_level; /* call-recording level; 0 while recording runs */
  int32_t ocmo_spare[OCMO_N_SPARE_WORDS];
  /* The parse-control record of the override-asset parse callback on a top deal's handle (the
   * deal owns it), NULL until the callback is first offered an asset. */
  OCMOOVRDPS_CTRL *ovrdps_ctrlp;
  /* Whether the deal's latest update file was found, stored with ocmo_latest_cdu_date before the
   * override-asset parse callback runs. */
  int32_t ocmo_latest_cdu_found;
  /* For the pool cash-flow callback, in a deal whose pools count with a participation sign or
   * whose collateral is in several currencies: the pool's multiplier by collateral period (its
   * sign times its participation fraction, times the exchange rate from the currency of the
   * pool's group to that of group 0); NULL in any other deal. */
  double *ocmo_poolcf_vpool_mult;
  /* The coupon of each tranche as the handle's tranche information was last filled (the coupon
   * of the stages in force), one entry per tranche number (owned). */
  double *ocmo_tr_coupon;
  /* The codes of the rating agencies whose full names ocmo_rating_agencies holds, entry by entry
   * in the deal's order (owned; ocmo_n_rating_agencies entries). */
  char **ocmo_rating_agency_codes;
  /* The deal's optional-redemption summary beside ocmo_optredeem_params: the first redemption's
   * record (the deal's, not owned; NULL when there is none), its principal price when PRICE_P is
   * a number (OCMO_OPTREDEEM_PRICE_IN_RUN when the price is known only in a run, 0 without a
   * redemption) and its kind (OCMO_OPTRTYPE_MANDATORY or OCMO_OPTRTYPE_OPTIONAL). */
  void *ocmo_optredeem_recp;
  double ocmo_optredeem_price;
  int32_t ocmo_optredeem_kind;
} OCMO;

/* The error information of the last error of a deal. */
typedef struct ERRINFO {
  char *errmsg;      /* the message */
  int32_t errkind;   /* 2 deal file or other, 3 update file, 4 index file, 7 script */
  int32_t errline;   /* line (record number) of the input file */
  int32_t errcolumn; /* 1-based column in that record; 0 when there is none */
  char *errfile;     /* a copy of the input file's name that the caller frees, or NULL */
} ERRINFO;

/* The caller's error callback of a deal: (handle, error information). */
typedef void (*ocmo_deal_errfcn)(OCMO *handle, ERRINFO *info);
/* The process-wide fatal error function: (message, 0); called before the process stops. */
typedef void (*ocmo_global_errfcn)(const char *message, int zero);

/* Limits lower-casing of file names to their file part, for case-sensitive directory names. */
OCMO_API void ocmo_use_case_sensitive_dir(void);

/* Sets the deal's error callback; returns the previous one (NULL should it fail inside). */
OCMO_API ocmo_deal_errfcn ocmo_set_deal_errfcn(OCMO *handle, ocmo_deal_errfcn fcn);
/* Sets the fatal error function of the process; returns the previous one. */
OCMO_API ocmo_global_errfcn ocmo_set_global_errfcn(ocmo_global_errfcn fcn);
/* The error information of the deal's last error, or NULL when no error is set (or it cannot be
 * had). Each call makes a new copy of the file name in errfile, which the caller frees with
 * free(). */
OCMO_API ERRINFO *ocmo_errinfo(OCMO *handle);
/* From inside a callback: marks an error of the caller's, reported once the callback returns. */
OCMO_API void ocmo_raise_errdie(OCMO *handle, ERRINFO *info);

#ifdef __cplusplus
}
#endif

/* The public headers include each other by bare name, so that they work both from the source
 * tree and from an installed include folder that holds them side by side. */

/* The database status check and the library version check. */
#include "ocmo_vscan.h"
/* Dates, business days, day counts and unit conversions. */
#include "ocmo_dates.h"
/* Currencies of the deal. */
#include "ocmo_currency.h"
/* Additional information about an opened deal. */
#include "ocmo_addl_info.h"
/* Library state, the settings record, opening and freeing a deal. */
#include "ocmo_deal.h"

#endif /* OCMO_H */
