// The master pool list record `mpl`: the connection to the agency pool data files (request
// settings, the 60 open-file slots, the file-name hook, the message buffer) and the data of the
// pool read last. Every operation of the pool data connectors takes it first.
//
// Markers of values not given: 999 for ages, 8888888 and 8888888.0 for the draw fields,
// `mpl_actfactor`, `mpl_mega_avg_factor` and an ARM entry's `MARGIN`, -1e29 and -999.0 for a few
// amounts, -1 and -1.0 for flags and amounts whose 0 is valid. Month numbers are running month
// counts (year x 12 + month - 1).
#pragma once

#include <cstdint>
#include <cstdio>

#include "pooldata/masterlist/mpl_subrecords.h"

struct poolpipe;
struct pibond; // the bond-information block (api/ocmo_pibond.h)
struct search_node;
struct pool;
struct cmo_loandata_item; // a loan-data item (deal/items/loan_data_values.h)

// Capacity of the message buffer: a line is appended only while the buffer then holds fewer
// than kMplMsgLimit characters.
constexpr int32_t kMplMsgBufSize = 5002;
constexpr int32_t kMplMsgLimit = 5000;
constexpr int32_t kMplPathBufSize = 1026;
constexpr int32_t kMplFileSlots = 60;
constexpr int32_t kMplHistMonths = 60;
constexpr int32_t kMplOverrideSlots = 6;

// Agency codes of pool data (positions in the agency-name table).
enum : int32_t {
  MPL_GNMA = 0,
  MPL_FNMA = 1,
  MPL_FHLMC = 2,
  MPL_GNM2 = 7,
  MPL_BDC = 9,
  MPL_WL = 10,
  MPL_RFC = 11,
  MPL_CMS = 25,
  MPL_PHM = 31,
  MPL_FNMF = 32,
  MPL_NMB = 36,
  MPL_CMHE = 37,
  MPL_FNMR = 43,
  MPL_FHLWL = 64,
  MPL_FNMWL = 77,
  MPL_WF = 83,
  MPL_FNEY = 94,
  MPL_FHEY = 95,
  MPL_FNSPL = 96,
  MPL_FNMADUS = 97,
  MPL_DEAL_FILE = 217,
};

// File-name hook: the resolved name of `name` for `mode`, or null when the file is not to be
// opened.
using mpl_altpath_fcn_t = const char *(*)(void *arg, const char *name, const char *mode);

// One open pool data file; free exactly when `mplfile_name` is null.
struct mplfile {
  struct mpl *mplfile_mpl;
  int32_t mplfile_open_stamp;
  int32_t mplfile_kind;
  int32_t mplfile_agency;
  char *mplfile_dir;          // owned, null when the request had no directory
  char *mplfile_name;         // owned
  FILE *mplfile_fp;
  const char *mplfile_mode;   // "r" or "rb"
  int64_t mplfile_size;
  int32_t mplfile_timestamp;
  int32_t mplfile_lrecl;      // record length
  int32_t mplfile_key_offset; // offset of the key (pool number) in a record
  int32_t mplfile_version;
  uint8_t mplfile_new_version; // 1 when the records are stored with the character substitution
  int8_t mplfile_asof_mm;      // last month of the year with data, 0 none
  uint8_t mplfile_seq;
  uint8_t mplfile_in_mem;
  uint8_t mplfile_poolnum_type; // 1 text key, 2 numeric key
  uint8_t mplfile_is_poolpipe;
  char *mplfile_mem;            // owned whole-file copy
  char *mplfile_mem_pos;        // read cursor into mplfile_mem
  search_node *mplfile_tree;    // owned
  int32_t mplfile_max_nodes;
  int32_t mplfile_n_nodes;
  int32_t mplfile_max_depth;
  poolpipe *mplfile_ovr_pp[kMplOverrideSlots]; // owned
  poolpipe *mplfile_pp;                        // owned, head of a chain
};

struct mpl {
  // Request and connection.
  int32_t mpl_request_kind;
  int32_t mpl_agency;
  char *mpl_poolnum;            // not owned; the search key
  char mpl_alt_poolnum[21];
  uint8_t mpl_gnma_construction;
  uint8_t mpl_gnma_project;
  uint8_t mpl_poolnum_starred;
  const char *mpl_data_path;    // not owned
  int32_t mpl_access_flag;      // 0 to 4
  double mpl_mem_budget;        // bytes; 0 none
  char *mpl_msg;                // owned, kMplMsgBufSize bytes
  mplfile *mpl_files;           // owned, kMplFileSlots slots
  int32_t mpl_open_count;
  int32_t mpl_n_factors;
  double *mpl_factors;          // owned, 60; entry 0 the as-of month
  double *mpl_hist_curwac;      // owned, 60 each, with mpl_want_hist
  double *mpl_hist_curnet;
  int32_t *mpl_hist_curwam;
  int32_t *mpl_hist_curwala;
  // Pool description.
  int32_t mpl_poolnum_value;
  int32_t mpl_pooltype;
  char mpl_prefix[3];
  int32_t mpl_issue_month;
  int32_t mpl_first_pay_month;
  int32_t mpl_issue_given;
  int32_t mpl_matur_month;
  double mpl_factor_base;
  double mpl_curnet;
  int32_t mpl_curwam;
  int32_t mpl_origwam;
  int32_t mpl_origwala;
  int32_t mpl_origterm;
  int32_t mpl_amortterm;
  int32_t mpl_ioperiod;
  int32_t mpl_io_given;
  int32_t mpl_ioperiod_orig;
  double mpl_curwac;
  double mpl_origwac;
  int32_t mpl_curwala;
  double mpl_origbal;
  char mpl_cusip[10];
  int32_t mpl_paymfreq;
  int32_t mpl_daycount;
  int32_t mpl_businessday;
  // Deal, caller settings and history vectors.
  void *mpl_ocmop;              // the requesting deal's public handle, not owned
  pool *mpl_pip;                // the deal's pool record, not owned
  double mpl_fwd_factor;
  int32_t mpl_fwd_yymm;
  int32_t mpl_hist_source;      // 2 pool history files, 4 whole-loan history
  char *mpl_pathbuf;            // owned, kMplPathBufSize bytes: the pool data directory
  int32_t mpl_asof_date;        // yyyymmdd
  int32_t mpl_asof_month;
  double mpl_prev_factor;
  int32_t mpl_fix_dates;
  char mpl_file_letter;
  const char *mpl_deal_name;    // not owned
  const char *mpl_deal_name_prefix;
  int32_t mpl_arm_fetch_mode;
  int32_t mpl_want_hist;
  const char *mpl_ovr_path[kMplOverrideSlots]; // not owned
  int32_t mpl_assume_sched_princ;
  int32_t mpl_n_hist_req;
  double *mpl_xfactors;         // owned, mpl_n_hist_req + 12 entries
  double *mpl_xhist_curwac;
  double *mpl_xhist_curnet;
  int32_t *mpl_xhist_curwam;
  int32_t *mpl_xhist_curwala;
  // Values handed to the pool record, terms and pool attributes.
  double mpl_netcpn;
  double mpl_curserv;
  double mpl_cf_servfee;
  int32_t mpl_curwam_pi;
  int32_t mpl_prefundterm;
  int32_t mpl_prefundtype;
  double mpl_prefundrate;
  int32_t mpl_wam_pi;
  int32_t mpl_curwala_pi;
  int32_t mpl_wala_pi2;
  int32_t mpl_amortterm_pi;
  int32_t mpl_balloonterm;
  int32_t mpl_n_balloon_ext;
  mpl_balloon_ext_entry *mpl_balloon_ext; // owned
  int32_t mpl_amort_beyond_balloon;
  int32_t mpl_giant;
  double mpl_mega_avg_wac;
  double mpl_mega_avg_net;
  int32_t mpl_mega_avg_wam;
  int32_t mpl_mega_avg_wala;
  double mpl_mega_avg_factor;
  char *mpl_state;              // owned, 6 bytes
  char *mpl_zip;                // owned, 11 bytes
  int32_t mpl_nmon2nextpay;
  // Loan attributes, cleared together by pool_clean_mpl (mpl_property to mpl_curdraw).
  char mpl_property[11];        // for GNMA pools the one-letter construction code
  double mpl_actfactor;
  double mpl_actbal;
  char *mpl_poolname;           // owned
  int32_t mpl_drawterm;
  double mpl_maxdraw;
  double mpl_curdraw;
  // Amounts and states.
  int32_t mpl_msg_flag;
  double mpl_prepamt;
  double mpl_netloss;
  double mpl_orig_ltv;
  double mpl_cur_ltv;
  double mpl_intshort_rate;
  double mpl_ssrashort_rate;     // as mpl_intshort_rate
  double mpl_intloss_rate;
  double mpl_intshort;           // amounts, when the interest is given or the net coupon is not
  double mpl_ssrashort;
  double mpl_intloss;
  double mpl_cfshort;
  double mpl_fc_profit;
  double mpl_intpmt;
  double mpl_servfee;
  double mpl_curpmt;
  const char *mpl_col_path;     // not owned
  int32_t mpl_given_flags[8];   // entry 2: BALLOONTERM given
  int32_t mpl_subst_flag;
  int32_t mpl_subst_month;
  int32_t mpl_arm_state;        // 0 none, 1 ARM pool, 2 ARM file being read, 3 read, 5 fixed
  int32_t mpl_geo_state;
  char mpl_arm_plan[8];
  mpl_arm_entry *mpl_armp;      // owned
  mpl_geo_entry *mpl_geop;      // owned
  void *mpl_altpath_arg;
  mpl_altpath_fcn_t mpl_altpath_fcn;
  int32_t mpl_n_file_cands;
  const char *const *mpl_file_cands;
  int32_t mpl_index_override;
  double mpl_orignet;
  int32_t mpl_prev_file_flag;
  int32_t mpl_allow_neg_curserv;
  int32_t mpl_ovr_slot;
  double mpl_last_sched_bal;
  // What the pool history readers keep of a record besides the fields above.
  int32_t orig_issue_month;     // 0 none
  int32_t curwam_iss;
  char *cusiptbl_name;          // caller-supplied buffers
  char *cusiptbl_name2;
  // Request flags of a history request (2 read the information, any other value do not), the
  // states of the index information beside `mpl_arm_state` and `mpl_geo_state` (0 none, 1 to
  // read or no file, 2 being read, 3 found, 4 not asked for) and how many months older than the
  // as-of month each was found (`mpl_geo_lag` for the geographic rows).
  int32_t want_arm;
  int32_t want_geo;
  int32_t want_hd3;
  int32_t want_qtl;
  int32_t want_bo;
  int32_t want_prg;
  int32_t want_www;
  int32_t qtl_state;
  int32_t bo_state;
  int32_t prg_state;
  int32_t www_state;
  int32_t qtl_back;
  int32_t bo_back;
  int32_t prg_back;
  double pool_amount;           // an amount of the request; above 0 lets an older year stand in
  char *hist_dir;               // caller's buffer: root of the yearly factor-history files, or null
  // What the POOLPIPE conversion sets besides the fields above. Caller switches first; they
  // survive the cleans.
  int32_t mpl_inherit_term_info; // 1 inherit, 2 forced off
  int32_t mpl_inherit_attr_info;
  int32_t mpl_cdh_initialized;
  int32_t mpl_sched_from_payment;
  int32_t mpl_allow_neg_curnet;
  int32_t mpl_deal_date;         // yyyymmdd
  int32_t mpl_subst_hist;        // 1 once a substituted loan's earlier month filled the history
  int32_t mpl_ext_index_given;   // an ARM stage or the loan data named the index
  double mpl_loss_carried;       // loss carried from earlier months, fraction of the face
  int32_t mpl_geo_lag;           // months back to the geographic data's month; 0 same month
  // Multi-substitution: the caller's directory and record filter, the pool numbers chosen for
  // this request and ahead for the next, and the file's reader kept open between requests.
  const char *mpl_multsubst_dir;  // not owned
  int32_t mpl_multsubst_mode;     // 0, 1 or 2; any other value takes every record
  char mpl_multsubst_text[21];    // emptied by pool_clean_mpl
  char mpl_multsubst_next[21];
  poolpipe *mpl_multsubst_pp;     // owned
  int32_t mpl_nextstage_daycount; // position in blk_daycount_list, 0 when not listed
  int32_t mpl_nextstage_businessday;
  int32_t mpl_nextstage_paymfreq;
  // Owned texts taken over from the raw record, released by the cleans.
  char *mpl_amortsched;
  char *mpl_intsched;
  char *mpl_callsched;
  char *mpl_callprot;
  char *mpl_addl_asset_string;
  char *mpl_mosdelinq_table;
  char *mpl_drawlockout;
  char *mpl_stepupsched;
  char *mpl_stepupschedmonths;
  mpl_wl_status *mpl_wlrec;      // owned, null while the pool has no delinquency code
  // The bond read last (agency BDC), owned until the pool record takes it over, and the raw
  // whole-loan or issuer record of the last decode (malloc'd, owned). Both are released by
  // pool_fini_conn; a failed bond read releases the raw record.
  pibond *mpl_pibond;
  void *mpl_wl_raw;
  // Marks of the pool history header's loan data: the pool's paid-down date (yyyymmdd, 0 while
  // alive), its multifamily mark and its UMBS (super-pool) mark.
  int32_t paiddown_date;
  int32_t multifamily;
  int32_t umbs;
  char *mpl_ext_index_name;        // EXT_INDEX_NAME of the loan data (owned)
  // The pool's loan-data items (owned until the pool record takes the list over; released by
  // pool_fini_conn only when mpl_fini_frees_ldp is set), the COLLAT_ASOF_DATE among them
  // (yyyymmdd), the mark of a stored MOS_EXTENDED item, and the months by which the loan data of
  // request kinds 39, 40 and 44 lag the pool's month (0 none; a caller setting).
  cmo_loandata_item *mpl_ldp;
  int32_t mpl_fini_frees_ldp;
  int32_t mpl_collat_asof_date;
  int32_t mpl_mos_extended;
  int32_t mpl_ld_lag_39;
  int32_t mpl_ld_lag_40;
  int32_t mpl_ld_lag_44;
  // Values cleared together by pool_clean_mpl (mpl_balloonsched to mpl_deferint).
  int32_t mpl_balloonsched;      // index in balloonsched_list; -1 not given
  char mpl_taxpoolnum[21];
  int32_t mpl_issuedate_given;
  int32_t mpl_mbspool_asof_mm;
  int32_t mpl_mbspool_encrypted;
  int32_t mpl_mbspool_format_version;
  int32_t mpl_asset_type;
  int32_t mpl_servdaycount;
  int32_t mpl_businessday_pmt;
  int32_t mpl_businessday_offset;
  int32_t mpl_businessday_pmt_offset;
  int32_t mpl_payment_delay;
  double mpl_post_io_curpmt;
  int32_t mpl_no_check;
  char mpl_subst_text[21];
  int32_t mpl_amorttype;
  double mpl_constant_pmt;
  int32_t mpl_constant_pmt_no_negam;
  int32_t mpl_constant_pmt_cur_remterm;
  double mpl_amort_io_amt;
  double mpl_amort_io_pct;
  int32_t mpl_paydd;
  int32_t mpl_int_reset_day;
  int32_t mpl_nonperforming;
  double mpl_xrs_curnet;
  int32_t mpl_prefundnetused;
  int32_t mpl_drawterm_to_maturity;
  double mpl_forbearance_amount;
  int32_t mpl_forbearance_date;  // yyyymmdd
  int32_t mpl_forbearance_treatment; // 1 AS_LOSS, 2 AS_NONPBAL
  double mpl_forbearance2_amount;
  int32_t mpl_forbearance2_treatment;
  int32_t mpl_addl_forbearance_method;
  int32_t mpl_loanmod;
  int32_t mpl_loanmod_date;      // yyyymmdd
  double mpl_premod_rate;
  int32_t mpl_premod_origterm;
  int32_t mpl_premod_ioperiod;
  int32_t mpl_premod_amorttype;
  int32_t mpl_premod_balloonterm;
  double mpl_arm_premod_wac;
  int32_t mpl_data_verified;
  double mpl_curpmt2;
  int32_t mpl_loanmod_kind;      // 1 fixed, 2 floating
  double mpl_mastfee_rate;
  double mpl_mastfee_amt;
  int32_t mpl_mastfee_amt_given;
  char mpl_occupancy[6];
  char mpl_loantype[6];
  char mpl_purpose[6];
  char mpl_source[6];
  char mpl_feature[6];
  char mpl_doc[6];
  char mpl_recourse[6];
  char mpl_lendertype[6];
  char mpl_buydown[6];
  char mpl_insurance[6];
  char mpl_insurcode[6];
  char mpl_capitalized[6];
  char mpl_lien[6];
  char mpl_times30[6];
  char mpl_grade[6];
  int32_t mpl_delinq_avail;
  double mpl_ym;
  double mpl_ym_factor;
  double mpl_preppen;
  double mpl_serv_reimbursement;
  double mpl_trust_adjustment;
  double mpl_accrue_ndays[14];
  double mpl_collect_int_adj;
  double mpl_collect_princ_adj;
  double mpl_accreted_factor;
  int32_t mpl_cdocollat_use_intsched;
  double mpl_pik_rate;
  double mpl_pik_startbal;
  int32_t mpl_cdo_curbal_incl_pik;
  int32_t mpl_cdo_curbal_is_stale;
  int32_t mpl_cdo_curbal_use_orvex;
  double mpl_deferint;
};

// Index of `mpl_given_flags` set when the data gave BALLOONTERM.
constexpr int32_t kMplGivenBalloonterm = 2;
