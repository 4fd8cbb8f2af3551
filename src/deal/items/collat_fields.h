// The deal-level facts of the collateral sections: the master record's values, the counters and
// term maxima the collateral lines raise, the reinvestment pools, the loans set aside for their
// main promissory notes, the marks that the end of a section tests (replines, phase loans,
// skipped collateral), the held fractions of a child deal and the references through which a
// parent deal holds its child deals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct pool;
struct cmo;

// A parent deal's reference to one child deal (deal/items/dealrefs.h).
struct cmo_dealref;
// The agency pool-data connection of a top deal (parser/collateral/extended_agency_data.h).
struct cmo_mbspool_conn;

// A group's parse-time totals: the balance of its pools and their balance-weighted coupon and
// remaining term (cm_group_accum_at_parsing).
struct cmo_group_parse_totals {
  int32_t n_pools = 0;
  double balance = 0.0;
  double wac_sum = 0.0;    // sum of coupon x balance
  double wam_sum = 0.0;    // sum of remaining term x balance
};

// The deal-level values that skipped collateral sets (their first value, 1e20).
constexpr int32_t CMO_SKIP_COLLAT_VALUES = 8;
// Bits of loanstat_forms.
enum : uint8_t { CMO_LSTAT_FORM_PLAIN = 1, CMO_LSTAT_FORM_P = 2 };

struct cmo_collat_fields {
  // The master-collateral record of the deal file and the master record of an update file.
  int32_t collat_agency = 0;      // agency code of the master record
  int32_t master_int = 0;         // its first integer
  int8_t master_tristate = 0;     // TRUE 1, FALSE 0, TRUE directly followed by FALSE 2
  char gnma_tape_id = 0;          // GNMA_TAPE A, B or C; 0 none
  // Counters of the collateral lines.
  int32_t n_live_pools = 0;       // live pools counted by the collateral sections
  int32_t n_live_skipped = 0;     // placeholder pools made by skipped collateral
  int32_t n_live_megas = 0;       // live mega pools
  uint8_t has_live_megas = 0;     // set on the top deal
  // Term maxima in months, each only ever raised while a section is read.
  int32_t max_origterm = 0;
  int32_t max_remterm = 0;
  int32_t max_balloon = 0;        // maximum balloon term
  int32_t max_mos_to_balloon = 0; // maximum amortisation horizon: months to balloon
  // The three term maxima above as the post-parse collateral driver saved them, for a rebuild of
  // the collateral to start from (cm_save_init_max_pools_terms).
  int32_t saved_max_origterm = 0;
  int32_t saved_max_remterm = 0;
  int32_t saved_max_balloon = 0;
  uint8_t collat_flag = 0;        // reset at every section start
  // The deal keeps each loan's collateral records as text on its servicing record
  // (cm_pip_add_rec_to_raw_collat_string). No deal keyword or setting turns it on yet.
  uint8_t keep_raw_collat = 0;
  uint8_t has_arm_collat = 0;     // some pool kept an ARM step record
  uint8_t cmo_coll_has_arm = 0;   // a regular ARM or STEPUP record was made in an ordinary section
  uint8_t cmo_coll_has_stl = 0;   // some loan carries a STUDENT_LOAN record
  uint8_t cmo_coll_has_rml = 0;   // some loan carries a REVERSE_MORTGAGE record
  uint8_t has_properties = 0;     // some loan has a PROPERTY record
  int32_t n_pnote_assoc = 0;      // promissory notes tied to a tranche (ASSOC_TR)
  // The loans that their PNOTE_MAIN notes replaced in the pool list (USE_PNOTE_MAIN_AS_COLLAT),
  // linked by pi_next, the latest first. The list owns them, and through their note lists the
  // note pools that stand for them in the pool list.
  pool *setaside_pools = nullptr;
  uint8_t no_index = 0;           // the deal's no-index switch: ARM indexes are not registered
  uint8_t index_used = 0;         // some ARM step registered its index
  // Reinvestment collateral: the list in order, and the vector of the same pools (count + 1
  // entries, the last one NULL) built at the section's end.
  pool *reinv_pools = nullptr;
  std::vector<pool *> v_reinv;
  // Pools whose original balance a run altered, each once with its parsed original balance
  // (clock/update_history.h), and the mark that some were.
  std::vector<std::pair<pool *, double>> altered_origbals;
  uint8_t origbals_altered = 0;
  int32_t n_reinv = 0;
  int32_t max_reinv_remterm = 0;
  uint8_t reading_reinv = 0;      // a reinvestment section is being read
  // Marks that the end of a section tests.
  uint8_t replines = 0;           // the deal's re-REMIC representative lines carry saved names
  uint8_t has_phase_loans = 0;
  uint8_t collat_from_cdi = 0;    // no update file applies: the collateral is the deal file's
  uint8_t latest_cdu_found = 0;   // a latest update file was found for a REAL_COLLAT deal
  uint8_t collat_skipped = 0;     // the collateral was replaced by placeholder pools
  uint8_t placeholder_made = 0;   // a group kept or got a placeholder pool
  std::vector<uint8_t> placeholder_flags; // by group number: the group gets a placeholder pool
  double skip_double = 0.0;       // the deal-level double that skipped collateral clears
  double skip_values[CMO_SKIP_COLLAT_VALUES] = {};
  // Deal facts that steer the sections.
  uint8_t noi_flag = 0;           // the deal asks for NOI loan data
  float default_prephist = 0.0f;  // PREPAY DEFAULT value; 0 none
  int32_t deal_kind = 0;          // 19 and 20: deals whose collateral an override callback may give
  int32_t collat_kind2 = 0;       // the second collateral kind
  // A child deal's fractions: the fraction the parents hold, and the one it was parsed at.
  double held_frac = 1.0;
  double parsed_frac = 1.0;
  // The references through which this deal holds its child deals, in the order they were made.
  std::vector<std::unique_ptr<cmo_dealref>> dealrefs;
  // Parse-time totals by group number.
  std::vector<cmo_group_parse_totals> group_totals;
  int32_t settltype = 0;          // the deal's settlement type (cmo_settltype)
  uint8_t fhlmc_name_test = 0;    // FHLMC delays follow the pool-type name ("GO": 45 days)
  uint8_t fhlmc_rule_switch = 0;  // 1 or 2: an unknown settlement type follows the pool type
  // Set by the line parser and the keyword dispatcher (P).
  uint8_t negative_factor = 0;    // some pool has a negative factor; never cleared
  uint8_t unmodified_coupon = 0;  // some pool has an UNMODIFIED coupon
  uint8_t plain_collat = 0;       // the deal holds ordinary pool lines (M and T lines)
  int32_t maturity_date = 0;      // the date of the latest REMTERM or MATURITY; 0 for months
  uint8_t loan_date_flags = 0;    // CMO_LOAN_DATE_CONVERTED, CMO_LOAN_DATE_HAS_INTRESET
  int32_t buying_date = 0;        // the date collateral is being bought at; 0 while none is
  int32_t cdu_start_age = 0;      // the collateral age when update-file parsing began
  uint8_t has_arrearage = 0;      // some line gave ARREARAGE
  uint8_t has_component_loans = 0; // some line gave COUPON COMPONENT
  uint8_t collat_timing = 0;      // component loans or swap assets time the collateral runs
  // Forbearance: the default treatment (TREAT_FORBEARANCE_AS_REALIZED_LOSS 1,
  // TREAT_FORBEARANCE_AS_INCLUDED_IN_BALANCE 2, 0 neither), the treatments in use (bit 1 << t),
  // whether a line gave a non-zero amount, TREAT_FORBEARANCE_RECOVERY_AS RPL and AS_LOSS under it.
  uint8_t forb_default_treatment = 0;
  uint8_t forb_treatments = 0;
  uint8_t has_forbearance = 0;
  uint8_t forb_recovery_rpl = 0;
  uint8_t forb_rpl_as_loss = 0;
  uint8_t update_dates_at_pricing = 0; // FIRST_ACCRUEDINT_DAYS_AT_PRICING applies
  uint8_t uses_asset_accrual = 0; // formulas use ASSET("ACCRUAL_DAYS") or ASSET("GROSSINT")
  uint8_t loanattr_need = 0;      // bit value 2: formulas use loan attributes
  // Derivative lines: the deal holds CDS or TRS lines, CPS lines, an unfunded CDS or TRS, one
  // covering interest shortfall; it uses reference assets.
  uint8_t has_cds_trs = 0;
  uint8_t has_cps = 0;
  uint8_t has_unfunded_cds = 0;
  uint8_t has_intshort_cds = 0;
  uint8_t uses_ref_assets = 0;
  // Deal facts that the positional fields and the C line read; the deal-level records, the
  // driver and the structuring and purchase calls set them.
  uint8_t reads_update_files = 0; // an update file is read after the deal file
  int32_t update_limit_date = 0;  // the last-update limit date; 0 none
  int32_t asof_date = 0;          // the deal's as-of date
  uint8_t reduced_parse = 0;      // the deal is built in a reduced-parse mode (0 full parse)
  uint8_t fhlmc_agency_type = 0;  // the deal's agency type is FHLMC or FHLMG
  uint8_t mbs_pool_mode = 0;      // the deal is an MBS-pool deal
  uint8_t agency_fnm = 0;         // an AGENCY_FNM deal
  int32_t structuring_mode = 0;   // the structuring call's mode; 2 lets an original term be 0
  uint8_t collect_errors = 0;     // fatal collateral checks keep a pending message instead
  std::string pending_msg;        // the first such message; empty none
  int32_t buy_collat_start = 0;   // the period from which collateral is bought; 0 none
  uint8_t has_cash_collat = 0;    // some group holds a CASH pool
  int32_t collat_mode_word = 0;   // the collateral mode; 2 records no second CASH pool
  // Exemptions and marks of the closing checks of a pool record.
  uint8_t term_limit_exempt = 0;  // no 1200-month limits (nor bought-collateral term checks)
  uint8_t balloon_age_exempt = 0; // a balloon may lie at or before the loan's age
  uint8_t linked_deal_exempt = 0; // an update file's balloon beyond the original term passes
  uint8_t balloon_reached = 0;    // some balloon lies at or before its loan's age
  uint8_t has_balloon = 0;        // some pool has a balloon
  // DEFINE COMMON_ASSET_VALUES: the template pool of the deal file's assets (owned), or NULL.
  pool *common_asset_pip = nullptr;
  // The agency pool-data connection, made on first use on the top deal.
  std::unique_ptr<cmo_mbspool_conn> mbs_conn;
  // Loan-data names the deal asks for before its first collateral line, which registers them
  // and empties the list.
  std::vector<std::string> req_loandata_names;
  // Servicing records and loan features of the collateral lines.
  uint8_t cmo_coll_has_piserv_info = 0; // some loan or stage has a servicing record
  uint8_t max_freq_months = 0;          // the largest payment interval of a loan, months
  uint32_t piserv_default_words[3] = {}; // copied into every loan's new servicing record
  uint8_t has_prepay_penalties = 0;     // a loan's prepayment penalties outlast its age
  uint8_t has_ym_penalty = 0;           // YM_FLAG, PREPAY_FLAG or YM_FORMULA was given
  uint8_t has_prepay_lockout_when = 0;  // PREPAY_LOCKOUT_WHEN was given
  uint8_t needs_period_start_recalc = 0; // a loan formula is recomputed at each period start
  uint8_t draw_marks = 0;               // bit 1: a loan still draws at set-up; bit 2: a MAX_DRAW formula
  uint8_t collat_adjust = 0;            // FOR_REF_ONLY, SHORT or CURRENCY lines scale or convert their cash flows
  uint8_t has_addl_formulas = 0;        // ADDL_BALRED or ADDL_PMT was given
  uint8_t has_default_lockout = 0;      // DEFAULT_LOCKOUT_WHEN was given
  uint8_t units_word = 0;               // bit 1: N_UNITS was given
  // Per-line date-conversion marks (bit 1: a loan date was converted on the line; bit 2: an
  // ARM reset date), set by the loan-date converter and cleared at the start of every line.
  uint8_t line_date_marks = 0;
  uint8_t uses_class_forecast = 0;      // the deal's formulas use CLASS_FORECAST() or PV_CLASS()
  // Identity, balloon and payment-shape keywords of the collateral lines.
  uint8_t has_mega_pools = 0;     // some line is a FULL, MEGA or GIANT pool
  uint8_t drop_agency_actfactor = 0; // a child deal whose parent drops its GNMA actual factors
  int8_t default_balloon_sched = 3; // balloonsched_list code of a new pool: SCHED_ZERO, AGENCY SCHED_ALL
  // The LOANSTAT forms the deal's loans used: CMO_LSTAT_FORM_PLAIN for "90" or "180",
  // CMO_LSTAT_FORM_P for "90P" or "180P"; the two may not be mixed.
  uint8_t loanstat_forms = 0;
  int32_t max_balloonext_months = 0; // the longest total of a loan's balloon extensions
  uint8_t balloon_presence = 0;   // bit value 1: a balloon loan; 2: a loan that is none

  cmo_collat_fields();
  ~cmo_collat_fields();
  cmo_collat_fields(const cmo_collat_fields &) = delete;
  cmo_collat_fields &operator=(const cmo_collat_fields &) = delete;
};
