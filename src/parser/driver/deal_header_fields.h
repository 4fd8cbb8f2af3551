// The deal-level facts that the deal file's first line, its settlement record and the update
// files' frames give, kept in the deal record's `hdr` member, and the state the record
// dispatcher keeps while a deal or update file is read (include nesting, context sections, the
// frame of the update file being read).
//
// The settlement date, the control number and its date, and the deal category live in the
// record context (deal/input/reader_state.h) because the lexical readers read them; the paid-down
// date of the first line lives in the deal record and the clock fields in `deal->clock`.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deal/items/dealstats.h"
#include "expr/parseval.h"

struct orvexfile;

// The caller's INSTRUCT callbacks in the deal's `instruct_fcns`, by index.
enum : int32_t {
  CMO_INSTRUCT_BODY_FCN = 0,       // the deal body (replaces the deal file)
  CMO_INSTRUCT_TRBLK_FCN = 1,      // tranches and blocks
  CMO_INSTRUCT_TRBLK_UPDT_FCN = 2, // tranche updates (replace the update files)
  CMO_INSTRUCT_SCHED_FCN = 3,      // schedules
  CMO_INSTRUCT_COLLAT_FCN = 4,     // pools
  CMO_INSTRUCT_INDEX_FCN = 5,      // index values
};

// Deal-name kinds (`deal_name_kind`), by the prefix of the requested name.
enum : uint8_t {
  CMO_NAME_KIND_PLAIN = 0,   // an ordinary deal name
  CMO_NAME_KIND_FNMA = 1,    // "FN#" agency pool
  CMO_NAME_KIND_FHLMC = 2,   // "FH#"
  CMO_NAME_KIND_GNMA = 3,    // "GN#"
  CMO_NAME_KIND_GNMA2 = 4,   // "G2#"
  CMO_NAME_KIND_FNMA_MEGA = 5,  // "FNM#" mega pool
  CMO_NAME_KIND_FHLMC_GIANT = 6, // "FHG#" giant pool
  CMO_NAME_KIND_GNMA_MEGA = 7,   // "GNM#" platinum / multi-issuer pool
  CMO_NAME_KIND_BOND = 8,    // "B#" bond deal
  CMO_NAME_KIND_BDC = 9,     // "BDC#" bond-data deal
  CMO_NAME_KIND_USER = 10,   // "USER#" generic debt instrument
  CMO_NAME_KIND_POOLMASTER = 11, // "PM#" pool master
  CMO_NAME_KIND_SBA = 12,    // "SBA#"
};

// Variance kinds of the update file's variance line, in code order.
enum : int8_t {
  CMO_CDU_VARIANCE_OK = 0,
  CMO_CDU_VARIANCE_AUTO = 1,
  CMO_CDU_VARIANCE_FLASH = 2,
  CMO_CDU_VARIANCE_NOTIONAL = 3,
  CMO_CDU_VARIANCE_COLLAT_SCALED = 4,
  CMO_CDU_VARIANCE_NORULE = 5,
  CMO_CDU_VARIANCE_EECOL = 6,
};

// The most groups a PARTIAL update file may name.
constexpr int32_t CMO_MAX_PARTIAL_CDU_GROUPS = 256;

// The frame of the update file being read (its first line, AS OF line and variance line).
struct cmo_cdu_frame {
  std::string path;           // the file read (the update file, or the CDA collection)
  int32_t version = 0;        // VERSION n of the first line; 0 none
  uint8_t partial = 0;        // PARTIAL FOR ... GROUPS was given
  int32_t n_partial_groups = 0;
  int32_t partial_groups[CMO_MAX_PARTIAL_CDU_GROUPS] = {};
  uint8_t portfolio = 0;      // PORTFOLIO was given
  int32_t asof_date = 0;      // AS OF date
  int32_t asof_date2 = 0;     // the date in parentheses; 0 none
  int32_t determination_date = 0; // DETERMINATION date; 0 none
  int32_t ctrlno = 0;         // CTRLNO of the update file; 0 none
  int32_t ctrlno_date = 0;
  uint8_t variance_seen = 0;  // the variance line has been read
  double cmo_cdu_variance = 0.0;
  int8_t cmo_cdu_variance_kind = CMO_CDU_VARIANCE_OK;
  std::string max_tranche_pct_name; // MAX_TRANCHE_PCT tranche; empty none
  double max_tranche_pct = 0.0;
  // Two-in-one update files: a second update between "CDU_START: _" (continued by a repeat of
  // the AS OF line) and "CDU_END:".
  uint8_t two_in_one_section = 0;  // between CDU_START: and CDU_END:
  std::vector<std::string> two_in_one_factors; // the section's TRANCHE FACTOR records, as read
};

// One supplementary update record of a month (CDU_SUP_INFO yymm ctrlno text).
struct cmo_cdu_sup_info {
  int32_t cdu_sup_ctrlno = 0;
  std::string cdu_sup_text; // the rest of the record after the control number, as written
};

// The months of the CDU_SUP_INFO store (YYMM 0 to 9999).
constexpr int32_t CMO_CDU_SUP_INFO_MONTHS = 10000;

// A group's pricing vector: the unit (cm_pars_prepay_units code, -1 none), the value count n and
// n + 1 values, position 0 not used.
struct cmo_pricing_vector {
  int32_t unit = -1;
  int32_t n = 0;
  std::vector<double> values;
};

// The switches that the caller's predefined variables set (parser/driver/predefined_vars.h).
struct cmo_predefined_vars {
  uint8_t dbg_on = 0;      // $_DBG_ON: the deal debugger is on
  uint8_t dbg_meta = 0;    // $_DBG_ON=META: with META lines
  uint8_t dbg_nostop = 0;  // $_DBG_ON=NOSTOP: without stops
  uint8_t dbg_lines = 0;   // $_DBG_ON=IO_FCN=: with line numbers, through the caller's function
  uint64_t dbg_io_fcn = 0; // the address of that function
  uint8_t shiftint_limit_allow_negative = 0; // #_SHIFTINT_LIMIT_ALLOW_NEGTIVE
  uint8_t rolling_irrbal_for_makecdu = 0;    // $_ROLLING_IRRBAL_FOR_MAKECDU
  uint8_t ignore_assetinf_idl = 0;           // #_IGNORE_ASSETINF_IDL
  uint8_t reremic_order_reverse = 0;         // $_REREMIC_ORDER_REVERSE
  int8_t pool_to_coll_shift = -1;            // $_POOL_TO_COLL_SHIFT=YES 1, =NO 0; -1 not given
};

// An expression handle the header owns.
struct cmo_expr_free {
  void operator()(char *e) const { free_expr_unlink(e); }
};
using cmo_expr_owner = std::unique_ptr<char, cmo_expr_free>;

// A group's DELINQ_AVAIL_CODE codes: LOANLEVEL, AGGREGATE; -1 not given.
using cmo_delinq_avail = std::array<int32_t, 2>;

// CASHFLOW REINVESTMENT (parser/records/cashflow_reinvestment.h): the rate (percent per year)
// or its formula, the amount formulas of the three places (COLLECTION, COLLATERAL, CALL) and
// the deal's reinvestment setting word.
struct cmo_cf_reinvestment {
  uint8_t defined = 0;          // the deal has a reinvestment definition of its own
  double rate = 0.0;            // cmo_cf_reinv_rate
  cmo_expr_owner rate_expr;     // its formula; NULL for a plain rate
  uint8_t rate_assumed = 0;     // written with ASSUMED
  uint8_t amount_given = 0;     // cmo_cf_reinv_amount_given
  cmo_expr_owner amount[3];     // cmo_cf_reinv_amount: COLLECTION, COLLATERAL, CALL
  int32_t setting = 0;          // MODE n; 0 not given
};

// A pool cash-flow override that the deal installs for its pools (CONTRIBUTED_CF).
struct cmo;
using cmo_pool_cf_fcn = int (*)(cmo *deal, void *pool);

// The deal's buffers of text merged into its deal file (parser/driver/merge_buffers.h).
constexpr int32_t CMO_N_MERGE_BUFFERS = 2;
struct cmo_merge_buffer {
  std::string text;
  uint8_t merged = 0; // the text has been merged: nothing may be added any more
};

struct cmo_deal_header {
  // First line of the deal file.
  std::string first_line_name; // the deal-name token as written (without ".CDI")
  uint8_t category_given = 0;  // a category keyword was on the first line
  uint8_t agency_series = 0;   // agency series code: 0 none, 1, 2 or 3
  uint8_t restricted = 0;      // RESTRICTED
  uint8_t restricted_05 = 0;   // RESTRICTED_05 (clears RESTRICTED)
  uint8_t contributed_cf = 0;  // CONTRIBUTED_CF
  uint8_t master_trust = 0;    // MASTER_TRUST
  uint8_t cash_basis = 0;      // CASH (not for WL deals)
  uint8_t swap_debenture_deal = 0; // category SWAP or DEBENTURE
  uint8_t source_kind = 0;     // 1 for an MBSPOOL deal, 6 for an agency pool deal
  int32_t revised_date = 0;    // earliest REVISED date; 0 none
  uint8_t revised_flag = 0;
  std::string lib_version;     // #CMOVER_ version text of the first line; empty none
  // Asset types (cmo_assetkey_list codes); the first is the primary one. Empty: none.
  std::vector<int32_t> asset_types;
  uint8_t asset_types_declared = 0;     // ASSET_TYPE gave the list
  uint8_t extended_reremic_vectors = 0; // set with ASSET_TYPE: parents keep the full vectors
  uint8_t credit_deal = 0; // credit-tracking deal: losses and delinquencies are accumulated
  int32_t first_line_paid_down_date = 0; // the DEAL_PAID_DOWN @ date as written; 0 none
  uint8_t cmo_colon_deal_file = 0; // the deal file's first line began with ":" (colon records)

  // Settlement record.
  int32_t deal_file_settle_date = 0; // the deal file's settlement date
  int32_t cutoff_date = 0;           // CUTOFF; 0 absent
  int32_t settlement_terminate_date = 0; // TERMINATE as written (before adjustment)

  uint8_t use_child_firstpay_date = 0; // DEAL_CLOCK_INFO USE_CHILD_FIRSTPAY_DATE
  int32_t child_firstpay_date = 0;     // its date, yyyymmdd; 0 not given

  // Prepayment units of the pricing record (cm_pars_prepay_units codes).
  int32_t pricing_prepay_unit = -1;
  cmo_predefined_vars predefined; // the caller's predefined variables
  // DEFINE TRANCHE DISPLAY_ORDER: the tranche names to come first, in their order; merged into
  // the deal's display order after parsing.
  std::vector<std::string> tranche_display_names;
  // PRICING SPEED and PRICING_DRAW_RATE, by group number (parser/records/pricing_records.h).
  std::vector<cmo_pricing_vector> pricing_speeds;
  std::vector<cmo_pricing_vector> pricing_draw_rates;

  // Deal-name formulation.
  uint8_t deal_name_kind = CMO_NAME_KIND_PLAIN;
  uint8_t family = 0;         // 6 for a "BDC#" deal
  uint8_t is_mega = 0;        // a mega or giant pool deal
  uint8_t agency_pool_deal = 0; // cmo_agency_pool_deal
  std::string requested_deal_name; // the name as requested, for messages
  std::string cdi_filename;   // the deal file formulated from the name
  std::string generic_instr_desc; // the description after "USER#"; empty otherwise

  // Driver and dispatcher state.
  orvexfile *cdi_file = nullptr; // the deal file, open until cm_deal_close
  uint8_t instruct_body = 0;  // the deal file is the caller's INSTRUCT body, read from memory

  // The caller's parse control (parser/driver/parse_control.h) and the START_COLLAT record.
  int32_t parse_control_stage = 0; // the last stage the parse-control function was called for
  uint8_t requested_mode = 0;      // the mode a parse-control preset asked for; 0 none
  uint8_t pass_thru_tranche = 0;   // a tranche is declared PASS_THRU (set by the tranche reader)
  int32_t start_collat_pools = 0;  // START_COLLAT POOL_COUNT n
  int32_t start_collat_wavg = 0;   // its WAVG m; 0 none
  int8_t collat_kind = 0;          // 7: the weighted-average collateral of the latest update
  std::string not_at_trading_accuracy; // why the deal is not at trading accuracy; empty: it is
  // The trading-accuracy mark: 0 at trading accuracy, 1 not, 2 not but allowed by the setting;
  // its source bits: 1 the deal file, 2 the latest update file.
  uint8_t not_at_trading_accuracy_mark = 0;
  uint8_t not_at_trading_accuracy_source = 0;
  int32_t include_depth = 0;  // include files open now
  uint8_t at_end = 0;         // the reader reached the end of the data
  uint8_t skip_pending = 0;   // a context section that does not apply is to be passed over
  std::string skip_label;     // the SKIPTO label of that section; empty: up to the next "!"
  uint8_t cda_mode = 0;       // the update file is a section of a CDA collection
  uint8_t vects_done = 0;     // the deal's vectors were made after the header records
  uint8_t payrules_seen = 0;  // cmo_payrules_seen
  uint8_t crossover_seen = 0; // cmo_crossover_seen
  uint8_t simulating_paiddown = 0; // a paid-down update file is being simulated
  int32_t history_date = 0;   // update files before it skip the update-gated records
  int32_t saved_cdu_date = 0; // cmo_saved_cdu_date: older files skip the prepayment history
  cmo_cdu_frame cdu;          // the update file being read
  int8_t two_in_one_cdu = 0;  // cmo_two_in_one_cdu: 1 in an update file, 2 once CDU_START: met
  uint8_t two_in_one_pass = 0; // the second pass runs: TRANCHE FACTOR records are mode 3
  // Descriptive texts (parser/records/deal_texts.h): FULL_DEALNAME, TRUSTEE_DEAL,
  // TRUSTEE_INDENTURE, TRUSTEE_OWNER, SERVICER_SUB, SERVICER_MASTER, SERVICER_SPECIAL, COUNTRY;
  // the parts of PREVIOUS_SERVICER_MASTER, PREVIOUS_SERVICER_SPECIAL, PREVIOUS_TRUSTEE_DEAL,
  // PREVIOUS_FULL_DEALNAME and MANAGER_COLLATERAL.
  std::string deal_texts[8];
  std::vector<std::string> deal_text_parts[5];
  // Amounts, switches and codes (parser/records/deal_facts.h).
  double deal_amount = 0.0;         // DEAL amount
  uint8_t real_collat = 0;          // DEAL ... REAL_COLLAT: update lines alter the pool records
  uint8_t mega_is_wavg = 0;         // MEGA_IS_WAVG
  uint8_t child_has_indep_group = 0; // CHILD_HAS_INDEPENDENT_GROUP
  std::vector<int8_t> servicer_advance;             // by group number: SERVICER_ADVANCE code
  std::vector<cmo_delinq_avail> delinq_avail_codes; // by group number
  cmo_expr_owner crossover_when;    // cmo_crossover_when: CROSSOVER_WHEN; NULL none
  // DEALSTATS: the statistics of each group, by group number (made up to the highest group a
  // record names), and whether a look-up created one.
  std::vector<cmo_group_dealstats> dealstats;
  uint8_t dealstats_created = 0;
  // v_cdu_sup_infos: CMO_CDU_SUP_INFO_MONTHS lists in arrival order, made on the first record
  // (parser/records/cdu_sup_info.h).
  std::vector<std::vector<cmo_cdu_sup_info>> v_cdu_sup_infos;
  // Further deal-level records and first-line facts.
  uint8_t cmo_crossover_nocheck = 0; // CROSSOVER ... NO_CHECK
  cmo_cf_reinvestment cf_reinv;      // CASHFLOW REINVESTMENT
  int8_t cmo_cf_reinv_mode = 0;      // 1 off (CASHFLOW_REINVESTMENT_ALLOWED NO), 5 on; 0 not set
  std::vector<std::string> deal_userstrs; // DEAL_USERSTR texts in order
  std::vector<std::string> dealer_refi_names; // DEALER_REFI: names
  std::vector<int32_t> dealer_refi_dates;     // DEALER_REFI_DATE: of each name; 0 none
  uint8_t name_class = 0;         // 1 ordinary deal file, 2 FHLMC giant, 3 other agency pool
  uint8_t cdi_loan_matching = 0;  // LOAN_MATCHING on the first line
  int8_t collat_section_kind = 0; // UNKNOWN 0 ... SCHEDULE 7 (parser/records/collat_section_kind.h)
  uint8_t rules_pay_interest_flag = 0; // read by the post-parse step into cmo_rules_pay_interest
  cmo_pool_cf_fcn pool_cf_override = nullptr; // CONTRIBUTED_CF: cm_contribute_pool_cf
  cmo_merge_buffer merge_buffers[CMO_N_MERGE_BUFFERS];
};
