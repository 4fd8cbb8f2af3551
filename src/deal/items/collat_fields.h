// The deal-level facts of the collateral sections: the master record's values, the counters and
// term maxima the collateral lines raise, the reinvestment pools, the marks that the end of a
// section tests (replines, phase loans, skipped collateral), the held fractions of a child deal
// and the references through which a parent deal holds its child deals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pool;
struct cmo;

// A parent deal's reference to one child deal (deal/items/dealrefs.h).
struct cmo_dealref;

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
  uint8_t collat_flag = 0;        // reset at every section start
  uint8_t has_arm_collat = 0;     // some pool kept an ARM step record
  // Reinvestment collateral: the list in order, and the vector of the same pools (count + 1
  // entries, the last one NULL) built at the section's end.
  pool *reinv_pools = nullptr;
  std::vector<pool *> v_reinv;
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
  // Set by the line parser and the keyword dispatcher (P).
  uint8_t negative_factor = 0;    // some pool has a negative factor; never cleared
  uint8_t unmodified_coupon = 0;  // some pool has an UNMODIFIED coupon
  uint8_t plain_collat = 0;       // the deal holds ordinary pool lines (M and T lines)
  int32_t maturity_date = 0;      // the date of the latest REMTERM or MATURITY; 0 for months
  uint8_t max_freq_months = 0;    // the largest payment interval of any loan, months
  uint8_t collat_adjust = 0;      // some pool's cash flow is scaled or converted (CURRENCY)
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
  // Loan-data names the deal asks for before its first collateral line, which registers them
  // and empties the list.
  std::vector<std::string> req_loandata_names;

  cmo_collat_fields();
  ~cmo_collat_fields();
  cmo_collat_fields(const cmo_collat_fields &) = delete;
  cmo_collat_fields &operator=(const cmo_collat_fields &) = delete;
};
