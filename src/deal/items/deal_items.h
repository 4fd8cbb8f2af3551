// The deal's item lists and the records of its smaller items, as the look-ups, the item-name
// readers and the function-argument parser read them: tranches, classes, schedules, credit
// enhancements with their claim buckets, triggers, expenses and IRRs, the payment-rule state,
// and the deal fields that formulas mark while they are parsed (the argument-expression table, the loan identifiers that
// formulas compare with, the need flags).
//
// The deal record carries one `cmo_items` (`deal->items`) in its deal-specific part. The item
// records belong to the declarations that build them and are released by the deal teardown; the
// pointers here only refer, except the argument-expression table and the loan identifiers, which
// `cm_free_deal_items` releases.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/expenses.h"
#include "deal/items/item_name.h"
#include "deal/items/item_records.h"
#include "deal/items/payrule_fields.h"

struct cmo;
struct definevar;

// A schedule (DEFINE SCHEDULE): its number, name and kind.
struct cmo_sched {
  cmo_sched *s_next = nullptr;
  int32_t s_no = 0;
  cmo_itemname s_name;
  int32_t s_kind = 0;   // 9150 balances, 9151 balances in factor form, 9152 principal amounts
  int32_t s_lookup = 0; // position of the schedule's last value look-up; 0 from the start
  uint8_t s_referenced = 0; // a schedule reference (pars_schedno) named it
  int32_t s_jump_kind = 0;  // 990 SLIPPERY, 991 STICKY: set by the WHEN rule that sets it
  uint8_t s_jump_set = 0;   // a WHEN rule sets the jump schedule
  int32_t sch_triggered = 0;    // a JUMP test on the schedule held (kept across periods)
  int32_t sch_trigger_kind = 0; // 990 SLIPPERY or 991 STICKY: the kind of the test that held
  std::vector<double> s_values; // the schedule's values in order
  std::vector<int32_t> s_dates;  // the rows' dates (yyyymmdd, ascending), one per value
  // Set by the SCHEDULE section.
  int32_t s_group = 0;          // group given after the name; 0 by default
  uint8_t s_declare = 0;        // DECLARE
  uint8_t s_has_zero = 0;       // more than one value <= 0, or one and the last value positive
  uint8_t s_values_kind = 0;    // VALUES: 0 TEST, 1 OK, 2 UPDOWN; 99 only declared ahead
  uint8_t s_trigger = 0;        // TRIGGER
  int32_t s_type = 0;           // 9160 shifting interest, 9161 its reduction; else 0
  int32_t s_shortfall = 0;      // SHORTFALL: 0 ON, 1 ACCRUE, 2 OFF
  double s_shortfall_amount = 0.0; // an update file's SHORTFALL amount
  int32_t s_shortfall_end = 0;  // the last date with SHORTFALL ACCRUE or OFF
  uint8_t s_ditto = 0;          // DITTO: dates and values repeat the previous schedule's
  int32_t s_last_positive = 0;  // date of the last entry with a positive value
  // Run state of a SUBJECT schedule clause: the shortfall carried from earlier periods (an
  // update file's SHORTFALL amount at the run's start) and the clause that first applied it.
  double sch_shortfall = 0.0;
  const struct prp *sch_subject_clause = nullptr;
};

using schedp = cmo_sched *;

struct cmo_credit;
using credp = cmo_credit *;

// The credit fields of the deal record (`deal->items.credit`; the records are in
// deal/items/credits.h); the credit vector itself is `deal->items.credits` with
// `deal->items.n_credits`.
struct cmo_credit_fields {
  // Per enhancement, by cr_number, grown with the credit vector; run time, 0 after parsing:
  // the current balance of a reserve fund or letter of credit, the amount counted against its
  // TOTAL_PAYOUT_CAP.
  double *cmo_vcred_balances = nullptr;
  double *cmo_vcred_payouts = nullptr;
  int32_t cmo_n_claim_buckets = 0;  // claim buckets of the whole deal
  uint8_t cmo_has_cred_rounding = 0; // some enhancement covers ROUNDING
  uint8_t cmo_has_cred_maturity = 0; // some covers MATURITY_BAL or MATURITY_WRITEDOWNS
  uint8_t cmo_has_cred_reinvest_as_collection = 0;
  uint8_t cmo_has_cred_excess_block = 0; // top deal: an enhancement has an EXCESS_TO block
};


// A miscellaneous value of a trigger.
struct cmo_miscval {
  cmo_miscval *mv_next = nullptr;
  int32_t mv_no = 0;
  char *mv_name = nullptr;
  double mv_orig = 8888888.0;  // ORIG_MISCVAL
  double mv_start = 8888888.0; // START_MISCVAL, the update file's as-of value
  double mv_value = 8888888.0; // current value
  char *mv_expr = nullptr;     // expression handle, owned; NULL: none
  // Values by run period counter + 12, so that the 12 periods before the run are held; made
  // with those 12 preset to 8888888.0 (not set), grown by the run.
  std::vector<double> mv_history;
};

// A trigger, as formulas reach it.
struct cmo_trigger {
  cmo_trigger *trig_next = nullptr;
  int32_t trig_no = 0;
  char *trig_name = nullptr;
  uint8_t trig_used = 0;             // an expression names the trigger
  cmo_trigger **trig_deps = nullptr; // triggers its own formulas name, filled from the start
  int32_t trig_dep_slots = 0;        // slots of trig_deps: (n triggers + 4) when made, more later
  cmo_miscval *trig_miscvals = nullptr;
  // Current values of TESTVAL, TARGETVAL and TRIGVAL; 8888888.0 until evaluated.
  double trig_testval = 8888888.0;
  double trig_targetval = 8888888.0;
  double trig_trigval = 8888888.0;
  int32_t trig_last_per = -1; // period of the last evaluation; -1: evaluate again
  // The TRIGGER record's declaration (deal/items/triggers.h, parser/records/trigger_record.h).
  int32_t trig_type = 0;     // 99: declared by DEFINE TRIGGER, filled by its TRIGGER record
  uint8_t trig_declared = 0; // its TRIGGER record has been read
  int32_t trig_delay_month = 0;
  double trig_orig_testval = 8888888.0, trig_start_testval = 8888888.0;
  double trig_orig_targetval = 8888888.0, trig_start_targetval = 8888888.0;
  double trig_orig_trigval = 8888888.0, trig_start_trigval = 8888888.0;
  char *trig_testval_expr = nullptr; // expression handles, owned
  char *trig_targetval_expr = nullptr;
  char *trig_trigval_expr = nullptr;
  char *trig_effective_when_expr = nullptr;
  const char *trig_effective_mark = nullptr; // "FORCECALCEFFECTIVEALLPERS" for ALL_MONTHS
  int32_t trig_effective = 1;   // effective code of the period
  int32_t trig_zero_fails = 0;  // TRIGGER_ZEROVAL
  int32_t trig_sticky_fail = 0; // STICKY_FAIL
};

struct cmo_irr; // deal/items/irr_records.h

// The deal-tree traversal guard of an environment: walks over a deal and its child deals mark
// each visited deal with a level's generation; nested walks use the next level. A worker thread's
// environment copy borrows levels from the deal's own environment so that no two threads use the
// same level at the same time.
constexpr int32_t CMO_TRAVERSE_NLEVELS = 10;
struct cmo_traverse_guard {
  int32_t gen[CMO_TRAVERSE_NLEVELS] = {};    // generation counter of each level
  int32_t mark[CMO_TRAVERSE_NLEVELS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}; // deal-side mark pair used
  uint8_t in_use[CMO_TRAVERSE_NLEVELS] = {}; // lent to a worker's record
  int32_t depth = 0;                         // current nesting depth
  // The walk that opened each level (any address unique to the operation); NULL when free.
  const void *owner[CMO_TRAVERSE_NLEVELS] = {};
  int32_t nlevels = CMO_TRAVERSE_NLEVELS;    // levels this record owns
};

// The item fields of the deal record.
struct cmo_items {
  // Tranches and blocks.
  trp cmo_trp_list = nullptr;  // head: the residual, tranche 0
  int32_t cmo_ntranches = 0;   // tranches numbered 1..n
  trp cmo_first_trp = nullptr; // tranche 1 (cm_make_rtranches)
  blkp cmo_blkp_list = nullptr; // head of the block list in declaration order (blk_next)
  int32_t cmo_nblocks = 0;      // blocks numbered 1..n
  blkp *cmo_blkp_vect = nullptr; // 1-based: entry k is the k-th block of the list; entry 0 NULL
  int32_t cmo_nblkp_vect = 0;    // its bound; 0 or less when not built
  trp *cmo_vtranches = nullptr;  // entry k is tranche k, from the residual at 0 (owned)
  int32_t cmo_nvtranches = 0;    // the tranche count it was built for
  // Classes.
  classp cmo_classp_list = nullptr; // head of the class list, declaration order
  int16_t cmo_nclasses = 0;
  classp *cmo_vclasses = nullptr;   // 1-based by class number (make_vclasses); may be NULL
  int16_t cmo_nvclasses = 0;        // the class count it was built for
  classp cmo_root_classp = nullptr; // the last declared class neither pseudo nor PSEUDO DRF
  classp *cmo_vtop_classes = nullptr;
  int32_t cmo_ntop_classes = 0;
  classp *cmo_vpseudo_classes = nullptr; // PSEUDO and PSEUDO INFO classes, owned
  int16_t cmo_npseudo_classes = 0;
  uint8_t cmo_auto_class_tree = 0;  // the SENIOR/SUB/ROOT tree was made automatically
  int32_t cmo_class_limit = 0;      // DEFINE SETTINGS MAX_CLASS_VECTSIZE; 0 until fixed
  uint8_t cmo_whole_loan = 0;       // whole-loan deal
  uint8_t cmo_negated_members_ok = 0; // SWAP and DEBENTURE deals: members may be negated
  uint8_t cmo_shortfall_as_interest = 0; // a class pays PRINCIPAL_LOSS back AS_INTEREST
  uint8_t cmo_pik_flag = 0;       // a class earns interest shortfalls AS_BALANCE (pays in kind)
  uint8_t cmo_couponcap_flag = 0; // a block's class neither pays back nor accrues coupon-cap
                                  // shortfalls (SHORTFALL_PAYBACK COUPONCAP FALSE or
                                  // SHORTFALL_EARN_INT COUPONCAP NO_ACCUM)
  int16_t *cmo_support_basis_groups = nullptr; // SUPPORT_BASIS GROUP numbers, once each, owned
  int16_t cmo_nsupport_basis_groups = 0;
  // Whole-loan SEN and MEZ/JUN blocks, counted by the tranche declarations.
  int32_t cmo_n_senior_blocks = 0;
  int32_t cmo_n_subord_blocks = 0;
  // Schedules, credit enhancements, triggers, expenses, IRRs.
  schedp schedules = nullptr;
  int32_t n_schedules = 0;
  schedp *cmo_vschedules = nullptr; // 1-based: entry k is schedule k (make_vschedules); may be NULL
  credp *credits = nullptr;   // the credit vector, by cr_number (owned)
  int32_t n_credits = 0;
  cmo_credit_fields credit; // the credit vectors and flags (deal/items/credits.h)
  cmo_trigger *triggers = nullptr;
  int32_t n_triggers = 0;
  // Expenses (deal/items/expenses.h): the list in order of creation, the highest number, the
  // mark that the deal file declares expenses, and the four values of the very old EXPENSES
  // syntax (fixed amount and rate per pay-rule period, each with its yearly growth factor).
  cmo_expense *cmo_expenses = nullptr;
  int32_t cmo_max_expno = 0;
  uint8_t cmo_has_expenses = 0;
  double cmo_old_exp_fixed = 0.0;
  double cmo_old_exp_fixed_growth = 0.0;
  double cmo_old_exp_rate = 0.0;
  double cmo_old_exp_rate_growth = 0.0;
  cmo_irr *irrs = nullptr; // order of creation (deal/items/irr_records.h)
  // Items a caller added after parsing (request 236): the added-entity records in creation
  // order (owned; released with the items by cm_free_cmo_addlx_list), the counts of added
  // groups, tranches and expenses that the limits compare with, and the counts as parsed, kept
  // when the first item is added (numbers above them are added items).
  struct cmo_addlx *cmo_addlx_list = nullptr;
  int32_t cmo_n_addl_groups = 0;
  int32_t cmo_n_addl_tranches = 0;
  int32_t cmo_n_addl_expenses = 0;
  uint8_t cmo_parsed_counts_kept = 0;
  int16_t cmo_parsed_top_groupno = 0;
  int32_t cmo_parsed_ntranches = 0;
  int32_t cmo_parsed_nblocks = 0;
  int16_t cmo_parsed_nclasses = 0;
  int32_t cmo_parsed_max_expno = 0;
  cmo_rule_fields rules; // payment-rule holders and marks (deal/items/payrule_fields.h)
  // Settlement dates of forward settlement: the deal's own (SETTLEMENT), the one it had at the
  // end of parsing; the date in use is deal->settle_date.
  int32_t settle_date_deal = 0;
  int32_t settle_date_parsed = 0;
  int8_t deal_name_kind = 0; // 6: a deal named with the prefix "BDC#"
  blkp cur_blk = nullptr;          // the deal's current block

  // Item names.
  cmo_itemname tmp_trname;             // scratch name field of the name readers
  uint8_t convert_special_char = 0;    // "#_CONVERT_SPECIAL_CHAR_IN_TRNAME" was defined
  int32_t start_group_rules_group = 0; // group of the START_GROUP_RULES section; 0 outside

  // Function arguments.
  char **arg_expr_tab = nullptr; // expression handles from index 1; owned
  int32_t arg_expr_n = 0;        // index of the last entry in use
  int32_t arg_expr_cap = 0;      // capacity in entries
  int32_t cur_fcn_no = 0;        // function whose arguments are being parsed
  const char *cur_fcn_name = nullptr; // its name, set with cur_fcn_no
  uint8_t cf_reinv_type_set = 0; // DEFINE SETTINGS gives CF_REINV_TYPE
  uint8_t pool_to_coll_shift_declared = 0; // POOL_TO_COLL_SHIFT is declared
  char **vref_loan_ids = nullptr; // owned copies, in order of first mention
  int32_t n_vref_loan_ids = 0;
  definevar *symvar_in_def = nullptr; // symbol variable whose DEFINE record is being parsed
  blkp cmo_pars_blkp = nullptr; // block whose coupon formula is being parsed
  cmo_coupon_formula *coupon_formula = nullptr; // formula being parsed, when not the block's own
  cmo_trigger *cur_trigger = nullptr;
  int32_t cur_trigger_no = 0;
  char *sticky_fail_expr = nullptr; // made with the first STICKY_FAIL trigger; owned
  cmo_expense *cur_expense = nullptr;
  cmo_item_records records; // optional redemptions, hedges, tables, make-whole, CDO tests
  uint8_t update_files_opened = 0;    // the deal's update files have been opened
  uint8_t in_last_payrules = 0;       // the LAST_PAYRULES section is being parsed
  uint8_t in_debugger = 0;            // the deal debugger evaluates an expression
  // Set by the evaluator while a formula runs: it read a dynamic (performance-driven) define
  // variable, or a block function. The coupon computation reads and restores them.
  uint8_t dyn_value_flag = 0;
  uint8_t blk_value_flag = 0;
  uint8_t in_coupon_formula = 0;      // a block's coupon formula is being evaluated
  uint8_t index_fcast_copied = 0;     // a caller's index forecast was copied into the deal

  // Marks and need flags set while formulas are parsed.
  uint8_t uses_class_support_fn = 0;
  uint8_t uses_optredeem = 0;
  uint8_t uses_index_subnames = 0;
  uint8_t uses_index_lags = 0;
  uint8_t uses_expr_index = 0;
  uint32_t coll_need_flags = 0;
  uint16_t loan_need_flags = 0;
  uint8_t uses_loan_freq = 0;
  uint8_t uses_loan_terms = 0;
  uint8_t uses_loan_balances = 0;
  uint8_t uses_loan_no_writedown = 0;
  uint8_t uses_loan_paydate = 0;
  uint8_t uses_loan_index = 0;
  uint8_t uses_loan_cdu_loanstat = 0;
  uint8_t uses_loan_noi_dscr = 0;
  uint8_t uses_loan_grossint = 0;
  int32_t shift_bad_attr = 0;
  uint8_t uses_rating_codes = 0;
  uint8_t cmo_uses_copnames = 0; // a RATING_AGENCY record gave COMMERCIAL_OP
  uint8_t uses_rec_prevloss = 0;
  uint8_t uses_coll_coupon = 0; // read on the top deal
  uint8_t uses_coll_um = 0;
  uint8_t uses_delinq_avg = 0;
  int32_t max_lagmon = 0;
  uint8_t uses_pv_pool = 0;
  uint8_t uses_pv_class_prepay = 0;
  uint8_t uses_pv_class_generic = 0;
  uint8_t uses_pv_hedge = 0;
  uint8_t uses_xirr = 0;
  uint8_t coll_hist_flags = 0;
  uint8_t expr_eval_mode = 0; // 0 normal, 1 in PMT2PMT_EVAL, 2 in TIMESERIES_EVAL
  uint8_t treas_refs_used = 0;
};

// Releases what `cmo_items` owns (the argument expressions and the loan identifiers) and the
// scratch name's long copy; clears the pointers and counts.
void cm_free_deal_items(cmo *deal);

// The member after `items` in the deal record: releases what `items` owns when the record's
// deal-specific part ends, while the allocation context still exists.
struct cmo_items_teardown {
  cmo *deal;
  explicit cmo_items_teardown(cmo *d) : deal(d) {}
  ~cmo_items_teardown() { cm_free_deal_items(deal); }
  cmo_items_teardown(const cmo_items_teardown &) = delete;
  cmo_items_teardown &operator=(const cmo_items_teardown &) = delete;
};
