/* The public interface of the cash-flow engine: plain C records and the ocmo_* functions.
 *
 * Records keep their fields in the documented order with fixed-width integers where a field is a
 * 32-bit word; fields that hold addresses are native pointers. */
#ifndef OCMO_H
#define OCMO_H

#include <stdint.h>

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
/* The function table of an outsourcing provider. */
struct ocmo_outsource_fcns;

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
  struct OCMO *ocmomisc_opening_ocmop;
  int32_t ocmomisc_deal_settle_date;
  int32_t ocmomisc_tranche_fdate;
  /* Internal block of the library. */
  struct OCMOMISC *ocmomisc_selfp; /* the record's own address when the library allocated it */
  int32_t ocmomisc_setup_kind;     /* 0 not set up, 1 "MINIMAL", 2 "TYPICAL" */
  int32_t ocmomisc_internal_spare[15];
} OCMOMISC;

/* The public deal handle. A valid handle carries the magic number 13579. */
typedef struct OCMO {
  int32_t magic;
  struct cmo *deal;              /* the internal deal record the handle owns */
  int32_t state;                 /* state word; put back when an error lands in an entry point */
  int32_t isr_level;             /* call-recording level; 0 while recording runs */
  int32_t outsourced;            /* set when calls go to an outsourcing provider */
  struct ocmo_outsource_fcns *outsource_fcns;
  int32_t ocmo_return_if_error;  /* set: an error returns to the caller instead of ending the
                                    process */
  int32_t ocmo_ith_scenario;
  int32_t ocmo_retain_scenarios; /* set: a run keeps the stores of the other scenarios */
  int32_t ocmo_ncoups;           /* periods of results of the last run's store */
  int32_t ocmo_ntranches;        /* tranche count the handle's per-tranche values are for */
  ocmo_callback_fcn ocmo_override_asset_cf_fcn; /* the caller's asset cash-flow override */
  struct OCMOMISC *ocmo_ocmomiscp; /* the caller's settings record given to ocmo_deal, or NULL */
  struct OCMO_ADDL_INFO *ocmo_addl_infop; /* the additional-info request record (owned) */
  OCMOMISC_CLUSTER *ocmo_clusterp;        /* the deal's own cluster settings (not owned) */
  int32_t ocmo_cluster_toplevel_only;     /* set: clustering leaves the child deals alone */
  int32_t ocmo_bv_coll_mode;              /* bond-value collateral mode; 0 off */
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

#endif /* OCMO_H */
