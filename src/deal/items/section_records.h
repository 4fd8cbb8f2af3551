// The values that the small records of deal and update files give a deal and its collateral
// groups: account balances and the positional values of MISCVARS, settlement accounts, the
// delinquency and loss history, the loss coverage limits, the fee rates, the interest-shortfall
// compensation rules, the REDUCE_WHEN test of shifting interest, and the deal's collar and
// shifting-interest marks.
//
// The group values live in a part of the group record (`group::sect`), plain like the rest of
// it (scenario copies of the group table copy it shallowly): what it points at belongs to the
// group and is released by `cm_free_group_sections` with the group. The deal values are the
// deal record's `sect`.
#pragma once

#include <cstdint>

struct cmo;

// Account types of MISCVARS ACCOUNT (index of the account vectors).
enum : int32_t {
  CMO_ACCT_TOTAL = 0,
  CMO_ACCT_INTEREST = 1,
  CMO_ACCT_PRINCIPAL = 2,
  CMO_N_ACCT_TYPES = 3,
};
// Settlement accounts of MISCVARS STL_ACCOUNT.
enum : int32_t {
  CMO_STL_ISP = 0,
  CMO_STL_SAP = 1,
};

// The parts of an INTEREST_SHORTFALL record, one rule each.
enum : int32_t {
  CMO_INTSHORT_FULL_PREPAY = 0,
  CMO_INTSHORT_PART_PREPAY = 1,
  CMO_INTSHORT_BOND_LOSS = 2,
  CMO_INTSHORT_SSRA = 3,
  CMO_N_INTSHORT_PARTS = 4,
};
// How a part's shortfall is compensated.
enum : uint8_t {
  CMO_INTSHORT_NO_COMPENSATE = 0,
  CMO_INTSHORT_COMPENSATE = 1,
  CMO_INTSHORT_ALL_COMPENSATE = 2,
  CMO_INTSHORT_FROM_MASTER_SERV = 3, // from the master servicing fee
  CMO_INTSHORT_BY_PCT = 4,           // by a percentage
  CMO_INTSHORT_BY_AMOUNT = 5,        // by an amount formula
  CMO_INTSHORT_NO_WORD = 255,        // no compensation word was given
};
// How the uncompensated part is allocated.
enum : uint8_t {
  CMO_INTSHORT_SUBORDINATED = 0,
  CMO_INTSHORT_PRO_RATA = 1,
};

// One part of a group's interest-shortfall rule.
struct cmo_intshort_rule {
  int32_t part = 0;
  uint8_t compensation = 0;
  uint8_t allocation = 0;
  char *amount = nullptr;  // CMO_INTSHORT_BY_AMOUNT: expression handle
  double percentage = 0.0; // CMO_INTSHORT_BY_PCT
};

// REDUCE_WHEN kinds and fail values of a group.
enum : uint8_t {
  CMO_REDUCE_SCHEDULE = 0,
  CMO_REDUCE_SLIPPERY = 1,
  CMO_REDUCE_STICKY_FAIL = 2,
  CMO_REDUCE_STICKY_PASS = 3,
};
enum : uint8_t {
  CMO_FAILVAL_PRIOREND = 0,
  CMO_FAILVAL_SCHEDULE = 1,
  CMO_FAILVAL_NOCHANGE = 2,
  CMO_FAILVAL_100PCT = 3,
};

// The kinds of loss coverage (SPECIAL_HAZARD, BANKRUPTCY, FRAUD), index of `grp_loss`.
enum : int32_t {
  CMO_LOSS_HAZARD = 0,
  CMO_LOSS_BANKRUPT = 1,
  CMO_LOSS_FRAUD = 2,
  CMO_N_LOSS_KINDS = 3,
};
// A coverage limit that limits nothing.
constexpr double CMO_NO_LOSS_LIMIT = 1e29;
// The months of the delinquency and payment-due histories.
constexpr int32_t CMO_DELINQ_HIST_LEN = 12;

// One kind of loss coverage of a group, `grp_loss` by kind: grp_hazard_limit,
// grp_hazard_accum, grp_hazard_when; grp_bankrupt_limit, grp_bankrupt_accum, grp_bankrupt_when;
// grp_fraud_limit, grp_fraud_accum, grp_fraud_when.
struct cmo_loss_cover {
  double limit = 0.0;  // grp_*_limit
  double accum = 0.0;  // grp_*_accum: loss accumulated so far
  char *when = nullptr; // grp_*_when: expression handle of the condition in place of a limit
};

// One fee of a group: master servicing or trustee.
struct cmo_group_fee {
  uint8_t has = 0;        // grp_has_master_serv_fee / grp_has_trustee_fee
  double rate = 0.0;      // grp_master_serv_fee / grp_trustee_fee
  char *addl_amt = nullptr; // grp_master_serv_addl_amt / grp_trustee_addl_amt: expression
  double addl_amt_value = 0.0; // the period's amount of addl_amt, computed by the period driver
};

struct cmo_group_sections {
  // MISCVARS accounts: the deal-file value and the current value per account type.
  double acct_orig[CMO_N_ACCT_TYPES] = {};
  double acct[CMO_N_ACCT_TYPES] = {};
  double stl_acct[2] = {}; // ISP, SAP
  // DELINQUENCY_LOSS.
  double grp_delinq_accum = 0.0;
  double grp_accum_liquidate = 0.0;
  double grp_accum_default = 0.0;
  double *grp_vdelinq_hist = nullptr; // CMO_DELINQ_HIST_LEN entries
  double *grp_vpmtdue_hist = nullptr;
  // SPECIAL_HAZARD, BANKRUPTCY, FRAUD.
  cmo_loss_cover grp_loss[CMO_N_LOSS_KINDS];
  // MASTER_SERVICE_FEE and TRUSTEE_FEE.
  cmo_group_fee grp_master_serv;
  cmo_group_fee grp_trustee;
  // INTEREST_SHORTFALL, one rule per part, made when the part is read.
  cmo_intshort_rule *grp_intshort_rules[CMO_N_INTSHORT_PARTS] = {};
  // REDUCE_WHEN of the group's shifting interest.
  uint8_t grp_reduce_when_kind = CMO_REDUCE_SCHEDULE;
  uint8_t grp_reduce_when_failval = CMO_FAILVAL_PRIOREND;
  char *grp_reduce_when_expr = nullptr; // expression handle
  // COLLATERAL_DISTRIBUTIONS: the original balance (first record only), the current balance of
  // the latest update file and of the file being read.
  double grp_dist_origbal = 0.0;
  double grp_dist_curbal_latest = 0.0;
  double grp_dist_curbal = 0.0;
};

// Releases what the group's values point at (through the deal's context) and clears them.
void cm_free_group_sections(cmo *deal, cmo_group_sections &gs);

// The collateral principal items that shifting-interest clauses allocate.
constexpr int32_t CMO_N_COLL_P_ITEMS = 16;

// The deal's values (the deal record's `sect`).
struct cmo_section_fields {
  // MISCVARS: deal-level accounts (deal-file value and current value) and the update file's
  // second to fourth positional values.
  double cmo_acct_orig[CMO_N_ACCT_TYPES] = {};
  double cmo_acct[CMO_N_ACCT_TYPES] = {};
  double cmo_miscvar2 = 0.0;
  double cmo_miscvar3 = 0.0;
  double cmo_miscvar4 = 0.0;
  uint8_t cmo_has_group_accounts = 0;
  uint8_t cmo_has_stl_accounts = 0;
  uint8_t cmo_has_collat_cf_miscvars = 0;
  uint8_t cmo_dist_section_seen = 0; // some distribution section was read
  uint8_t cmo_forecasted_cdu = 0;    // FORECASTED_CDU: the update file is a forecast
  // The largest number of past periods the deal's formulas look back, kept by the argument
  // parser (0: no look-back).
  int32_t cmo_max_lookback = 0;
  // COLLARS.
  int32_t cmo_collars_as_of = 0;
  uint8_t cmo_collars_off = 0; // the deal switches collars off: COLLARS records are passed over
  // Fees and interest shortfalls.
  uint8_t cmo_has_master_serv_fee = 0;
  uint8_t cmo_has_trustee_fee = 0;
  uint8_t cmo_uses_ssra = 0; // an INTEREST_SHORTFALL record gave an SSRA part
  // Shifting interest.
  uint8_t cmo_has_shiftint_rules = 0;
  uint8_t cmo_shiftint_rules_done = 0; // bit 0: a clause ended
  uint8_t cmo_has_negam_alloc = 0;
  uint8_t cmo_has_excess_sub_alloc = 0;
  // Per principal item: 1 NO_CHECK or CUSTOM, 2 NEG_OK.
  uint8_t cmo_collat_alloc_flags[CMO_N_COLL_P_ITEMS] = {};
};
