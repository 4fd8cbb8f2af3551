// The deal-record and environment fields that the run-state building blocks keep: the switches
// that decide which per-period vectors a memory block carries, the deal's pool list, the run
// copies of the cash-flow assumptions, the flags the per-period loan callback set-up reads, the
// currency and exchange-rate state, and the Treasury look-up state.
//
// The deal record carries one `cmo_run_fields` (`deal->run`) in its deal-specific part; the
// environment carries one `cmo_env_run` (`env->run`), released with the environment.
#pragma once

#include <cstdint>
#include <string>

struct pool;
struct cfassum;
struct currency_rec;
struct forex_table;
struct forex_data;
struct forex_deal_node;
struct currfile;
struct OCMO;

// Number of public tranche-vector codes that have a selection byte (codes 0 to 140).
constexpr int32_t CMO_N_OCMOT_CODES = 141;
// The deal's single currency before any is named: a value no currency index takes (indexes
// start at 0, and -1 stands for several currencies).
constexpr int32_t CMO_NO_SINGLE_CURRENCY = -999;

// The caller's foreign-exchange callback: (public handle, from currency, to currency).
using ocmo_forex_fcn_t = void (*)(OCMO *handle, currency_rec *from, currency_rec *to);

// One entry of the deal's balloon-extension setting (an all-zero entry by default).
struct cmo_deal_balloonext {
  int32_t balloonext_nmonths;
  int32_t balloonext_matured_nmonths;
};

struct cmo_run_fields {
  // ---- Memory-block sizes and switches ----
  uint8_t cmo_collat_cf_restored = 0;  // an update file restored collateral cash-flow history
  uint8_t cmo_credit_deal = 0;         // the deal category is a credit category
  uint8_t cmo_coll_has_balloons = 0;
  uint8_t cmo_coll_has_cmo = 0;        // the collateral includes deals
  uint8_t cmo_need_grossint = 0;
  uint8_t cmo_need_optimalint = 0;     // read on the top deal
  uint8_t cmo_has_py_basis_formula = 0;
  uint8_t cmo_has_addlvects = 0;       // some additional vector was selected
  uint8_t cmo_pi_workp_made = 0;       // a pool's work record was made ahead of a run
  uint8_t use_unmodified_coupon_for_optint = 0; // DEFINE SETTINGS USE_UNMODIFIED_COUPON_FOR_OPTINT
  uint8_t pool_to_coll_shift = 0;      // "$_POOL_TO_COLL_SHIFT=YES"
  uint8_t select_ocmot_vectors[CMO_N_OCMOT_CODES] = {}; // the caller's per-code selection bytes
  int32_t temp_mb_vect_len = 0;        // entries of each vector of a temporary block
  uint8_t pmt_rate_fcn_set = 0;        // a payment-by-payment rate function is installed
  int32_t first_collat_accrual = 0;    // 0 DEFAULT, 1 FULL, 2 FROM_CUTOFF
  // What the collateral conversion of a pool reads of the run.
  uint8_t credit_flag = 0;             // the parse found defaulting collateral
  uint8_t bondval_terms = 0;           // the caller asked for bond-value collateral terms
  uint8_t run_prp_type = 0;            // the run's prepayment and default types
  uint8_t run_def_type = 0;
  uint8_t run_opts[3] = {};            // three run switches copied when cash flows start
  int32_t force_loan_amort = 0;        // the run's cfa_force_loan_amort
  int32_t truncate_first_pmt = 0;      // TRUNCATE_FIRST_PAYMENT date; 99999999 without FROM
  uint8_t truncate_excl_defaults = 0;  // its EXCLUDE DEFAULTS flag
  uint8_t class_pv_mode = 0;           // the class-present-value run mode
  uint8_t ppen_pick = 0; // 1: a penalty of kind 44 or 76 is reported as yield maintenance
  uint8_t pool_rate_formula = 0;       // the pool-rate-formula switch

  // ---- Collateral model ----
  pool *pools = nullptr;         // the deal's pool lines in order
  int32_t n_pools = 0;           // the deal's two pool-line counts
  int32_t n_pools2 = 0;
  int32_t deal_category = 0;     // index into the deal category list (WL is 2)

  // ---- Cash-flow assumptions ----
  cfassum *ocmo_cfassump = nullptr;   // the caller's assumptions of the public handle
  cfassum *top_cfassump = nullptr;    // the top deal's run copy (owned)
  // Set in a deal and its top deal when the deal determines loss assumptions of its own: the
  // top deal then runs on a private copy of the caller's assumptions with them applied.
  uint8_t deal_determined_assumptions = 0;
  struct cmoddap *cmoddap_list = nullptr; // the deal's own loss assumptions (owned)
  cfassum *adjusted_cfassump = nullptr; // top deal: the private copy (the record owned, its
                                        // vectors borrowed from the handle and the list)
  const struct cmo *adjusted_for = nullptr; // top deal: whose own assumptions the copy holds
  cfassum *saved_cfassum_ptrs = nullptr;    // top deal: the three sub-record pointers saved
                                            // at a run's start (the record owned)
  int32_t loss_recov_lag = 0;         // top deal: the run's recovery months (cfa_loss_recov_lag)
  int32_t cfa_n_delinq_rates = 0;     // the run's copy of the delinquency rates
  double *cfa_vdelinq_rates = nullptr;
  // The run's by-month delinquency vectors (one, two, three months; borrowed from the
  // assumptions, count cfa_n_delinq_rates) and the switch set when any of them is given.
  double *cfa_vdelinqmon_rates[3] = {};
  uint8_t delinqmon_on = 0;
  uint8_t cure_non_performing = 0;    // the run's cfa_cure_non_performing
  // The limits of a pool's scenario change inside the caller's prepayment function: the largest
  // delayed-recovery or delinquency-recovery months the pools were set up with (their loss-status
  // buffers are that long), and the conversion bits of the run (1 an aggregate speed type, 2 an
  // aggregate loss type, 4 an aggregate delinquency type was asked for before the run).
  int32_t delay_max = 0;
  int32_t conv_bits = 0;

  // ---- Prepayment curves ----
  struct ppc *hpc_ppcp = nullptr;     // top deal of a reverse-mortgage deal: HPC and HDC curves
  struct ppc *hdc_ppcp = nullptr;
  uint8_t makecdu_mode = 0;
  char *alias_dealname = nullptr;     // the first DEALNAME alias (not owned here)
  char **update_rules = nullptr;      // the UPDATE_RULES table, NULL-terminated (deal teardown)

  // ---- Flags the per-period loan callback set-up reads ----
  uint8_t loanlevel_sym_flags = 0;    // loan-level symbol variables or swap assets
  cmo_deal_balloonext balloonext{};   // the deal's balloon-extension entry
  // The balloon-extension table that the loan being run consumes (code 1 chooses it, code 7
  // extends by it): its entries (borrowed from the run's assumptions), their count and the entry
  // in force.
  const struct cfa_balloonext *balloonext_table = nullptr;
  int32_t balloonext_table_n = 0;
  const struct cfa_balloonext *balloonext_cur = nullptr;
  uint8_t matured_balloon = 0;        // a loan is at or past its balloon term
  uint8_t has_prepay_script = 0;
  void *govern_loancf_fcn = nullptr;  // the caller's loan cash-flow callback for the run
  uint8_t arrearage_override = 0;     // arrears pay their given schedule, without bookkeeping
  uint8_t uses_noi_dscr = 0;
  uint8_t payaction_flags = 0;        // bit 1 RECOLLAT, bit 2 BUY_COLLAT
  uint8_t sell_collat_flag = 0;
  uint8_t special_servfee = 0;
  uint8_t has_debug_rules = 0;        // the rules hold PRINT rules

  // ---- Currencies and exchange rates ----
  currency_rec *deal_currency = nullptr;  // DEAL_CURRENCY
  currency_rec *first_currency = nullptr; // the first currency the deal referenced
  // The currencies the deal's text names (cm_pars_currency): the one currency's index,
  // CMO_NO_SINGLE_CURRENCY before the first, -1 when it names several, and two lists holding
  // each index once.
  int32_t cmo_single_currency = CMO_NO_SINGLE_CURRENCY;
  int32_t *cmo_vcurrencies[2] = {};
  int32_t cmo_ncurrencies[2] = {};
  uint8_t subset_currency_info_only = 0; // CURRENCY_KEYWORD_ON_SUBSET_GROUP_IS_INFO_ONLY
  uint8_t currency_set_expected = 0;  // top deal: a forex callback is running
  forex_deal_node *forex_deal_lists[3] = {}; // deal file, base update date, latest rates
  ocmo_forex_fcn_t ocmo_forex_fcn = nullptr; // the public handle's foreign-exchange callback

  // ---- Index use ----
  uint8_t deal_uses_indexes = 0;
  uint8_t prepay_def_setup = 0;       // the prepayment definition is parsed or set up
  uint8_t debugger_eval = 0;          // the debugger evaluates the user's expressions
  const char *cur_eval_item = nullptr; // the coupon, expense, hedge, credit or rule being evaluated
  const char *cur_coupon_item = nullptr; // the current coupon item's name
  uint8_t as_of_closing = 0;
  uint8_t index_hist_state = 0;       // non-zero once an index file or index information is read

  // ---- Child collateral fix-up ----
  int32_t first_cdu_month = 0;        // the first update month (yyyymm01)
  uint8_t collat_needs_fix = 0;       // a child backing its parent whose lines need the fix-up
  int32_t first_pay_cdu_date = 0;     // the child's first-payment update date; 0 none
  uint8_t stepup_flag = 0;
  uint8_t pnote_assoc_state = 0;
  int32_t max_pool_terms[2] = {};     // largest remaining and second terms of the pool lines
  int32_t parse_error_level = 0;
  uint8_t parse_flag = 0;             // the parse flag a re-parse may change
  int32_t settle_date_in_use = 0;
  int32_t settle_date = 0;

  // ---- Treasury rates and class present values ----
  uint8_t treas_refs_used = 0;
  uint8_t treas_lookup = 0;           // a Treasury look-up is running
  int32_t index_date = 0;             // the date index values are looked up for
  uint8_t class_pv_needed = 0;

  // ---- Collateral trading ----
  // The longest remaining term (months) of a loan bought through an RBC_PIP_NEW entry: the
  // caller's ocmo_buy_collat_max_remterm at a run's start, raised by the run's collateral
  // set-up to the longest pi_remterm of the deal's pools.
  int32_t cmo_buy_max_remterm = 0;
  // While a reinvestment template is parsed for a caller with a replacement callback, the
  // collateral parser keeps its error in cmo_deferred_msg (empty: none) instead of raising it,
  // so that the callback still runs; only a list that buys the template itself fails with it.
  uint8_t cmo_defer_errors = 0;
  std::string cmo_deferred_msg;
};

struct cmihist;
struct cmifcast;

// The use marks and sub-series of one index of a deal (part of its per-index record).
struct cmi_use {
  int32_t cmi_used = 0;                 // 0 not used; 1 used; 2 used only as another's proxy
  uint8_t cmi_referenced_by_flag = 0;   // use bits
  uint8_t cmi_used_after_parse = 0;
  int32_t *cmi_proxyp = nullptr;        // the index standing in for this one; -999 none
  cmihist *cmi_histp = nullptr;         // sub-series in ascending byte order of their names
  cmifcast *cmi_fcastp = nullptr;       // named forecasts in order of creation
  int32_t cmi_nhist = 0;                // number of the last sub-series created
};

// The run-state part of a deal environment: the currency list and foreign-exchange table, and
// the index knowledge the sub-series registration reads.
struct cmo_env_run {
  int32_t n_currencies = 0;       // records visible through this environment
  currency_rec *currencies = nullptr; // the list head
  currfile *currfiles = nullptr;  // currency file descriptors
  forex_table *forex = nullptr;
  // Per index number, the text list of sub-series the environment knows ("*" all), or NULL.
  const char *const *index_subname_lists = nullptr;
  int32_t n_index_subname_lists = 0;
  uint8_t one_period_info = 0;    // the public one-period information call is evaluating
};
