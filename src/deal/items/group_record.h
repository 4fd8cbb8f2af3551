// The collateral group record: number, name, subset kind, ground flags, constituent groups,
// membership and exclusion formulas, association table, note association names, the marks that
// formulas set, the override and loan-callback vectors, and its run state. The group set-up
// (deal/items/group_setup.h) makes a group and sizes its vectors; the group declarations fill
// its settings.
//
// The record is plain: it is allocated through the deal's context, and everything it points at
// is released with it by the group teardown (`cm_free_group`, deal/record/teardown.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deal/runstate/groups.h"
#include "deal/items/loanstat_buckets.h"
#include "deal/items/item_name.h"
#include "deal/items/section_records.h"
#include "deal/items/shiftint_state.h"

struct cmo_oc_struct;
struct bvinfo;
struct pool;

// Subset kinds of a group.
enum : int8_t {
  CMO_GROUP_ORDINARY = 0,
  CMO_GROUP_SUBSET = 1,
  CMO_GROUP_XRS = 2,
  CMO_GROUP_XRS_WACIO = 3,
  CMO_GROUP_PNOTE = 4,
  CMO_GROUP_PNOTE_MAIN = 5,
  CMO_GROUP_PNOTE_TRUST = 6,
  CMO_GROUP_HMBS = 7,
};

// Cells of the principal-item override vectors (`GP_vp_misc`, principal items 12 to 16).
constexpr int32_t CMO_GP_NVP_MISC = 5;
// The per-period loan callback vectors; the group set-up sizes the first three.
constexpr int32_t CMO_GP_NLOANCB = 7;
constexpr int32_t CMO_GP_NLOANCB_SIZED = 3;
// The note association mode of a FULLY_ASSOCIATED PNOTE group, and the interest-only mark of an
// XRS WACIO strip.
constexpr int32_t CMO_PNOTE_FULLY_ASSOCIATED = 999;
constexpr int8_t CMO_GP_PURE_IO_WACIO = 2;
// A cell of an override vector that overrides nothing.
constexpr double CMO_NO_OVERRIDE = -1e20;

// Doubles of the work area of a group's cash record.
constexpr int32_t CMO_GROUP_CASH_WORK = 1237;

// A group's cash collateral: its first CASH pool, a second one that a later CASH line tags to
// the group (which the cash check refuses), and a zeroed work area. The pools are references:
// they belong to the deal's pool list.
struct cmo_group_cash {
  pool *cash_pip = nullptr;
  pool *cash_pip2 = nullptr;
  std::vector<double> work = std::vector<double>(CMO_GROUP_CASH_WORK, 0.0);
};

struct group {
  int32_t gp_no = 0;                  // group number (0: the deal's whole collateral)
  cmo_itemname gp_name;               // empty when the group has no name
  int8_t gp_kind = CMO_GROUP_ORDINARY;
  int8_t gp_skip = 0;                 // bit value 1: the group has no collateral; 2: declared GROUND
  int8_t gp_referenced = 0;           // bit value 1: the deal text refers to the group
  int16_t gp_nsubgroups = 0;          // constituent groups (owned vector)
  int16_t *gp_vsubgroups = nullptr;
  int16_t gp_nsubsetgroups = 0;       // subset groups that list this group (owned vector)
  int16_t *gp_vsubsetgroups = nullptr;
  int16_t gp_nparents = 0;            // ordinary groups that list this group (owned vector)
  int16_t *gp_vparents = nullptr;
  uint8_t gp_no_collat_prefix = 0;    // NO_COLLAT_PREFIX
  uint8_t gp_synthetic = 0;           // SYNTHETIC
  uint8_t gp_has_credit = 0;          // named by a credit enhancement's ON COLLAT item
  uint8_t gp_servfee_rule = 0;        // a PAY SERVFEE rule names the group
  int8_t gp_refresh_state = 0;        // tree walks: 0 not visited, 1 in progress, 2 done
  uint8_t grp_has_intshort = 0;       // an INTEREST_SHORTFALL record gave the group its rules
  int32_t gp_has_assets = 0;          // bit set of the asset kinds found under the group
  uint8_t grp_delinq_on_default_used = 0; // run state kept per scenario of the tranche store
  char *gp_formula = nullptr;         // SUBSET FORMULA (expression handle); NULL on ordinary groups
  char *gp_exclude_when = nullptr;    // EXCLUDE_WHEN (expression handle); may be NULL
  char *gp_balance_target = nullptr;  // BALANCE_TARGET (expression handle); may be NULL
  char *gp_fullname = nullptr;        // FULLNAME (owned text); may be NULL
  group **gp_credit_ocy_groups = nullptr; // CREDIT_OCY_GROUPS (owned vector of references)
  int32_t gp_ncredit_ocy_groups = 0;
  int32_t gp_pnote_assoc_mode = 0;    // CMO_PNOTE_FULLY_ASSOCIATED after FULLY_ASSOCIATED
  int8_t gp_pure_io = 0;              // CMO_GP_PURE_IO_WACIO for an XRS WACIO strip
  group *grp_xrs_io_group = nullptr;  // the WACIO strip group declared over this group
  uint8_t *g_assoc = nullptr;         // per group number; bit value 2: that group lies below
  char **gp_pnote_names = nullptr;    // quoted names after PNOTE, PNOTE_MAIN or PNOTE_TRUST
  int32_t gp_npnote_names = 0;
  const char *gp_pnote_first = nullptr; // the first of them (a reference into gp_pnote_names)
  cmo_oc_struct *g_oc = nullptr;      // the group's OC structure, when it has one (owned)
  // PSEUDO_TRANCHE COLLAT: the group's collateral pseudo-tranche block (owned; not in the deal's
  // block list).
  struct block *gp_collat_pseudo_blkp = nullptr;
  std::string deal_data_child_name;   // DEAL_DATA_FROM_CHILD: the child deal; group 0 deal-wide
  int32_t shiftint_sched = 0;         // number of its shifting-interest schedule; 0 none
  int32_t shiftr_sched = 0;           // number of its shifting-interest reduction schedule
  cmo_shiftint_state shiftint;        // its shifting-interest fraction (deal/items/shiftint_state.h)
  uint8_t g_optredeem_mark = 0;       // an optional redemption targets it: largest target kind + 1
  // EXCESS: how the group's excess interest is figured.
  uint8_t gp_excessint_method = 0;    // index in the excess-interest method list
  uint8_t gp_excessint_wt_by_curbal = 0; // WT_BY_CURBAL
  double gp_excessint_val = 0.0;
  // Marks set by formulas.
  uint8_t shift_used = 0;             // SHIFT% names the group
  uint8_t um_used = 0;                // COLL_UNMODIFIED names the group
  uint8_t avg_hist_used = 0;          // AVG_COLL needs the group's history
  // The pass-through rate of the group's collateral, when it has one (group_rates.h).
  uint8_t gp_pass_thru_kind = 0;      // set: gp_pass_thru_rate holds the rate
  double gp_pass_thru_rate = 0.0;     // percent
  // The rest of the PASS_THRU_RATE record and the XRS state of the group's bands
  // (parser/validation/xrs_bands.h).
  double gp_xrs_io_rate = 0.0;        // XRS_IO_RATE
  double gp_xrs_coll_strip = 0.0;     // XRS_COLL_STRIP, subtracted from pool net rates
  int8_t gp_xrs_state = 0;            // CMO_GP_XRS_* of xrs_bands.h
  // Set by the tranche blocks: the coupon of the group's first fixed whole-loan MEZ or JUN block
  // (with its mark).
  uint8_t grp_sub_cpn_set = 0;
  double grp_sub_cpn = 0.0;
  // The group's original collateral balance, and the override that replaces it when set
  // (deal/items/group_balances.h).
  double gp_orig_bal = 0.0;
  int32_t gp_nloans = 0;              // the group's loan count (read by its loan-status records)
  uint8_t grp_origbal_override_set = 0;
  double grp_origbal_override = 0.0;
  // XRS band records: the count (below 1 is none; the tranche blocks store -999 while a block
  // asks for bands before any exist) and the band table (owned, CMO_GP_XRS_SLOTS slots).
  int32_t gp_nxrs = 0;
  xrs_band **gp_vxrs = nullptr;
  // Override vectors of principal items 12 to 16: a cell of CMO_NO_OVERRIDE overrides nothing.
  double *GP_vp_misc[CMO_GP_NVP_MISC] = {};
  double *GP_vloancb[CMO_GP_NLOANCB] = {}; // written by the per-period loan callback
  // Set by the class credit model.
  uint8_t gp_support_role = 0;        // 1 support basis group, 2 some class's support group
  int8_t gp_cs_method = 0;            // own credit-support method: -3 OC-Y, -4 group loss, 0 none
  uint8_t *grp_credit_enhanced = nullptr; // by credit number: 1 covered (owned)
  group_run run{};                    // run state (deal/runstate/groups.h)
  cmo_group_sections sect;            // values of the small records (deal/items/section_records.h)
  // Bond-value information records, one per scenario (owned; deal/items/bond_values.h).
  bvinfo *gp_bvip = nullptr;
  // Set by the collateral lines: the kinds of line the group holds (bit values 16 re-securitised
  // tranches, 32 other lines), and the indexes the formulas of its live lines name, each once
  // (owned), with a sub-series name slot for each, empty until a later stage fills it.
  uint8_t gp_collat_kinds = 0;
  int16_t ym_horizon = 0;  // the longest remaining prepayment restriction of its loans, months; 1200: to the end
  // Derivative lines of the group: CDS or TRS, unfunded, covering interest shortfall, CPS.
  uint8_t gp_has_cds_trs = 0;
  uint8_t gp_has_unfunded_cds = 0;
  uint8_t gp_has_intshort_cds = 0;
  uint8_t gp_has_cps = 0;
  // Set by a PROPERTY record of a loan in the group: the group carries commercial-property data.
  uint8_t gp_has_property = 0;
  int32_t *gp_index_deps = nullptr;
  int32_t gp_nindex_deps = 0;
  std::vector<std::string> gp_index_dep_names;
  // The cash record, when the group has cash; shared with the group's scenario copies.
  std::shared_ptr<cmo_group_cash> gp_cash;

  // Parsed settings the collateral runs and queries read.
  int8_t gp_prospectus = 0;           // on the prospectus group list (DEFINE PROSPECTUS_GROUPS)
  char *virtual_reremic_deal = nullptr; // COLLAT_GROUPS VIRTUAL_REREMIC: the deal behind it (owned)
  // GRP_LOANSTAT tables by month back, each CMO_LOANSTAT_NBANDS buckets (owned), or NULL.
  cmo_loanstat_bucket *lstat_tables[CMO_GROUP_LSTAT_MONTHS] = {};
  int32_t gp_xrs_mode = 0;            // XRS set-up mode 1, 2 or 3
  int32_t gp_xrs_groupno = 0;         // XRS group assignment
  int8_t gp_xrsfrac_mode = 0;         // 0 band interpolation, 1 XRSFRAC formulas checked, 2 NO_CHECK
  int32_t gp_servadv = 0;             // servicer-advance setting
  int16_t gp_ppen_status = 0;         // PREPAYPENALTY_STATUS
  int16_t gp_ym_expire_per = 0;       // yield-maintenance expiry period
  int8_t gp_cf_reinv_type = 0;        // CF_REINV_TYPE: 0 ALL, 1 INTEREST_ONLY, 2 PRINCIPAL_ONLY, 3 NONE
  int32_t gp_negam_mode = 0;          // 1 NEGAM_AS_NEGATIVE_SCHEDP, 2 NEGAM_NOT_EXPECTED
  uint8_t gp_unmodified_coupon_for_optint = 0; // group 0: USE_UNMODIFIED_COUPON_FOR_OPTINT
  uint32_t gp_flags = 0;              // collateral kind bits; 4: collect mb_vlevel_c and mb_vflow_d
  int8_t gp_no_intshort_collect = 0;  // interest shortfalls are not collected from subgroups
  int8_t gp_delinq_on_default_used = 0;
  int8_t gp_redeemed_as_termination = 0; // an optional redemption is the group's termination
  // Historical PSA and CPR speeds (1, 3, 6, 9 and 12 months), made by the update-file history.
  float group_psa[5] = {};
  float group_cpr[5] = {};
  // Starting values the update-file history fills; the run-state initialisation copies them
  // into the running accumulations.
  double gp_start_loss_accum = 0.0;
  double gp_start_loss_kind_accum[3] = {}; // hazard, bankruptcy, fraud
  double gp_start_liquidate_accum = 0.0;
  double gp_start_default_accum = 0.0;
  // Pass-through-note names as a list (a view of gp_pnote_names) and their association.
  const char *const *gp_pnote_list = nullptr;
  // FULLY_ASSOCIATED: the tranches that the notes of its pools back, in pool and note order
  // (references); gp_pnote_assoc_mode counts them once the first is added.
  std::vector<struct tranche *> gp_pnote_assoc;
  // INDEPENDENT GROUP association: the groups' numbers (owned) and their count.
  int16_t *gp_vassoc = nullptr;
  int16_t gp_nassoc = 0;
  // Collateral values an update file reported for the group through ABS_SUMMARY_INFO items
  // that found no record of their own (scheduled and unscheduled principal, principal
  // collected, principal loss, net interest, net WAC; a seventh slot spare): made on first use
  // (owned).
  double *collat_pi_reported = nullptr;
  // The single child deal all of the group's collateral comes from, and the subgroup it was
  // taken from (owned text; set by the tree refresh).
  char *gp_child_dealname = nullptr;
  int32_t gp_child_dealname_grp = 0;
  struct blk *gp_blkp = nullptr;      // the collateral pseudo tranche's block (a reference)
  pool *gp_wavg_pip = nullptr;        // weighted-average pool record (owned; group 0's is also
                                      // the deal's)
  // Set with the weighted-average pool: the group's coupon and servicing spread, the weighted
  // gross coupon of each XRS band, and the WACIO weight and weighted coupon.
  double gp_wavg_coupon = 0.0;
  double gp_wavg_servfee = 0.0;
  double gp_xrs_coupon[CMO_GP_MAX_XRS] = {};
  double gp_wacio_wt = 0.0;
  double gp_wacio_coupon = 0.0;
  // The run start's level word: the child-deal level (raised by the linking of pools to child
  // deals), or whether it is above 1.
  uint8_t gp_child_level = 0;
  int32_t gp_level = 0;

  // Running totals of a run.
  double gp_loss_accum = 0.0;         // loss type 0
  double gp_hazard_loss_accum = 0.0;  // loss types 1, 2, 3
  double gp_bankrupt_loss_accum = 0.0;
  double gp_fraud_loss_accum = 0.0;
  double gp_liquidate_accum = 0.0;    // LIQUIDATE_ACCUM
  double gp_default_accum = 0.0;      // DEFAULT_ACCUM
  double gp_excess_sub_amt = 0.0;     // excess subordination amount
  double gp_princ_adj_amt = 0.0;      // added into summed total principal under the switch
  double gp_expense_amt = 0.0;        // subtracted from the group cash
  int32_t gp_last_cf_per = 0;         // highest collateral period added by any pool; 0 none
  int32_t gp_paiddown_per = 0;        // collateral period in which the group paid down
  int32_t gp_paiddown_per2 = 0;       // its second paid-down period (the collateral tests')
  int32_t gp_paiddown_cap = 0;        // cap on both paid-down periods; 0 none
  int8_t gp_paiddown = 0;
  int32_t gp_stl_per = 0;             // period of redemption or termination; 0 none
  int32_t gp_npools_tree = 0;         // pools added at parse time, summed over subgroups
  uint8_t gp_bal_flags = 0;           // 1: gp_bal_a was added to
  double gp_bal_a = 0.0;              // pools' original balances kept for update files
  double gp_bal_b = 0.0;              // pools' accrued interest at settlement
  double gp_curbal_base = 0.0;        // divisor of CURBAL_PCT and CURBAL_FRAC
  // A placeholder pool of the group (its child deal not parsed) took the group's placeholder
  // amount as its face; later ones of the group get none.
  uint8_t placeholder_given = 0;
  double gp_init_bal = 0.0;           // initial balance
  double gp_carryin_cash = 0.0;       // collected before the run for the first distribution period
  double gp_carryin_int = 0.0;
  double gp_carryin_princ = 0.0;
  double gp_intshort_total = 0.0;
  double gp_ns_intshort[CMO_GP_NINTSHORT] = {}; // non-supported shortfall by kind
  double gp_servfee_paid = 0.0;       // servicing fee paid
  double gp_reinv_vals[4] = {};       // reinvestment and collection-account values
  // Tree refresh and run selection state.
  int8_t gp_skip_calc_cfs = 0;        // 0 undecided, 1 calculate, 2 skip, 3 partly skipped
  int8_t gp_max_flag = 0;             // the largest flag found in the subgroups
  // The group's CASH collateral: balance-days, a per-period vector and an amount (owned).
  struct cash_coll {
    double bal_days = 0.0;
    double *v = nullptr;
    double amount = 0.0;
  } *gp_cash_pip = nullptr;
};

// The number of XRS bands a walk over the group's bands visits: a count below 1 (the -999
// marker included) is none.
inline int32_t cm_group_nbands(const group *g) {
  return g->gp_nxrs < 1 ? 0 : g->gp_nxrs < CMO_GP_MAX_XRS ? g->gp_nxrs : CMO_GP_MAX_XRS;
}

// gp_flags: some pool of the deal names the group as its own (set by the run start).
constexpr uint32_t CMO_GP_HOLDS_POOLS = 1;

// A group with either ground bit is a ground group.
// gp_skip: the group holds collateral lines directly (1), or was declared GROUND (2).
constexpr int8_t CMO_GP_GROUND_LINES = 1;
constexpr int8_t CMO_GP_GROUND_DECLARED = 2;
inline bool cm_group_is_ground(const group *g) { return (g->gp_skip & 3) != 0; }
