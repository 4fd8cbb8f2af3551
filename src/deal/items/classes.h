// The class record (`classp`): a node of the deal's class trees. A ground class holds blocks, a
// parent class holds other classes; the record carries the settings by which writedowns,
// writeups, distributions, shortfalls and credit support are applied to the tree, the support
// and combination relations of the CLASS record, the marks derived from the members, and the
// fields the class-tree validation and the credit model fill after parsing.
//
// Records are allocated zero-filled through the deal's allocation context and linked into the
// deal's class list (`cmo_classp_list`); the vectors and expressions a class holds belong to it
// and are released by `cm_free_classes`. The classes, blocks and credit enhancements its vectors
// point at only are referred to. Member vectors hold `cm_get_max_class_vectsize` entries.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/class_excess_sub_fields.h"
#include "deal/items/class_pay_fields.h"
#include "deal/items/item_name.h"

struct cmo;
struct cmo_class;
struct cmo_credit;
struct cmo_exchange;
using classp = cmo_class *;

// Bits of class_role_bits.
constexpr uint8_t CMO_CLASS_DUMMY = 1;  // a dummy class
constexpr uint8_t CMO_CLASS_PSEUDO = 2; // a pseudo class (PSEUDO, PSEUDO INFO)

// class_pseudo_kind.
enum : uint8_t {
  CMO_CLASS_NOT_PSEUDO = 0,
  CMO_CLASS_PSEUDO_PLAIN = 1, // PSEUDO
  CMO_CLASS_PSEUDO_INFO = 2,  // PSEUDO INFO
  CMO_CLASS_PSEUDO_DRF = 3,   // PSEUDO DRF
};

// class_combine_type: the exchange type of COMBINE_CLASSES, counted from 1.
constexpr uint8_t CMO_COMBINE_MACR = 1;
constexpr uint8_t CMO_COMBINE_CURRENCY = 2;
constexpr uint8_t CMO_COMBINE_FREQUENCY = 4;
constexpr uint8_t CMO_COMBINE_FIXFLT = 7;
constexpr uint8_t CMO_COMBINE_PNOTE = 6;

// class_notional_kind of a class whose members are notional of different kinds (or unknown).
constexpr int8_t CMO_CLASS_MIXED_NOTIONAL = 99;

// Root kind of a ROOTLIST deal (the root class's DISTRIB_CLASS code).
constexpr uint8_t CMO_DISTRIB_ROOTLIST = 4;

// Setting codes, 0 where the deal file gave none.
enum : uint8_t {
  CMO_CS_PRORATA = 1, // DISTRIB_CLASS, DISTRIB_INT, DISTRIB_PRINC
  CMO_CS_SUBORD = 2,
  CMO_CS_RULES = 3,
  CMO_CS_AUTO = 5,
  CMO_WDBAL_PRORATA = 1, // WRITEDOWN_BAL (bit patterns: RULES carries the SUBORD bit, the two
  CMO_WDBAL_SUBORD = 2,  // BY codes the PRORATA bit)
  CMO_WDBAL_ROOTLIST = 4,
  CMO_WDBAL_RULES = 10,
  CMO_WDBAL_PRORATA_BY_GROUP = 17,
  CMO_WDBAL_PRORATA_BY_RULES = 33,
  CMO_WDLIMIT_NONE = 1, // WRITEDOWN_LIMIT
  CMO_WDLIMIT_OPTIMAL = 2,
  CMO_WDLIMIT_BALANCE = 3,
  CMO_WATERFALL_SUBORD = 1, // WATERFALL: 2 SHARE, 3 UP (also written PRORATA)
  CMO_WATERFALL_UP = 3,
  CMO_WATERFALL_RULES = 4,
  CMO_WATERFALL_ROOTLIST = 5,
  CMO_TRUE_CODE = 1, // TRUE/FALSE settings; SHORTFALL_PAYBACK also 3 PORTION, 4 AS_INTEREST
  CMO_FALSE_CODE = 2,
  CMO_PORTION_CODE = 3,
  CMO_AS_INTEREST_CODE = 4,
};

// Bits of class_flags.
enum : uint16_t {
  CMO_CLF_NO_SUPPORT = 0x0001,       // every block under the class is excluded from support
  CMO_CLF_SUPPORT_BAL = 0x0004,      // SUPPORT_BALANCE given
  CMO_CLF_SUPER_SUPPORT_BAL = 0x0008, // SUPER_SUPPORT_BALANCE given
  CMO_CLF_BASIS_EXPR = 0x0010,       // SUPPORT_BASIS given as an expression
  CMO_CLF_BASIS_GROUP = 0x0020,      // SUPPORT_BASIS GROUP given
  CMO_CLF_AFTER_SETTLE = 0x0080,     // some block under the class was made after settlement
  CMO_CLF_SUPPORT_CLASSES = 0x0200,  // SUPPORT_CLASSES given
  CMO_CLF_PLAIN_SUPPORT_BAL = 0x0800, // SUPPORT_BALANCE without _OVERRIDE
  CMO_CLF_GROUP_EXCEPT = 0x1000,     // PRORATA_BY_GROUP EXCEPT, or a support balance given
};

// A class present-value settings record (filled by the class present-value set-up).
struct class_pvcf;

// Entries of a class's collateral principal and interest allocations by item.
constexpr int32_t CMO_N_CLASS_P_ALLOC_ITEMS = 17;
constexpr int32_t CMO_N_CLASS_I_ALLOC_ITEMS = 16;

// The class's per-period work fields: one record, so that one assignment clears them together.
struct cmo_class_period {
  double class_period_work = 0.0;
  double class_coll_p_alloc = 0.0; // collateral principal allocated by CALC rules
  double class_coll_p_alloc_copy = 0.0;
  double class_coll_p_alloc2 = 0.0;
  double class_coll_p_alloc_item[CMO_N_CLASS_P_ALLOC_ITEMS] = {};
  double class_coll_i_alloc_item[CMO_N_CLASS_I_ALLOC_ITEMS] = {}; // collateral interest allocated
  double class_inttopay = 0.0;
  double class_coll_i_alloc2 = 0.0;
  double class_bond_int = 0.0;       // bonds' period interest (collateral-interest check)
  double class_nosupp_int_bal = 0.0; // NO_SUPPORT_BALANCE balance (collateral-interest check)
  uint8_t class_calc_alloc = 0;      // a CALC rule allocated collateral to the class
};

struct cmo_class {
  double class_orig_support_basis = 0.0; // ORIG value after a SUPPORT_BASIS expression
  double class_origbal = 0.0;     // non-notional member blocks plus the member subclasses
  cmo_itemname class_name;
  uint8_t class_role_bits = 0;    // CMO_CLASS_DUMMY, CMO_CLASS_PSEUDO
  int32_t class_no = 0;           // 1-based
  cmo_class *class_parent = nullptr; // the class that lists this class as a member
  int32_t class_nsub = 0;
  // The subclass and member-block counts as parsed, given back when added items are removed.
  int32_t class_nsub_parsed = 0;
  int16_t class_nblocks_parsed = 0;
  cmo_class **class_vsub = nullptr;  // member subclasses in record order (owned)
  cmo_class *class_next_junior = nullptr; // the class that absorbs losses right after this one
  double class_carried_shortfalls[CMO_N_SHORTFALL_KINDS] = {};
  // The ALLOCATION and WDBALINT shortfalls at the latest update, which a run from that update
  // starts with.
  double class_latest_shortfalls[2] = {};
  // Period state of the class payments.
  double class_balance = 0.0;       // current balance of the class
  double class_notional = 0.0;      // current notional balance of a notional class
  double class_alloc_princ = 0.0;   // principal allocated to the class and not yet paid
  double class_alloc_int = 0.0;     // interest allocated and not yet paid
  double class_alloc_negam = 0.0;   // negative amortisation allocated and not yet paid
  double class_negam_avail = 0.0;   // negative amortisation its blocks may take
  double class_ppen_alloc = 0.0;    // prepayment penalties allocated
  double class_ppen_paid = 0.0;     // prepayment penalties paid
  double class_deferint = 0.0;      // deferred interest owed
  double class_deferint_paid = 0.0; // deferred interest paid
  double class_wdbalint_due = 0.0;  // interest on the written-down balance owed
  double class_princ_loss = 0.0;    // principal loss of the period
  double class_compound_paid = 0.0; // interest on interest shortfalls paid
  int32_t class_tree_entry = 0;   // depth-first number in the class tree
  int32_t class_tree_exit = 0;    // the number after the class's last descendant
  int32_t class_tree_depth = 0;   // 0 for a top class
  uint8_t class_top_in_progress = 0; // being added to the top-class vector
  int8_t class_notional_kind = 0; // 0 non-notional, the members' common blk_notional, 99 mixed
  uint8_t class_writedown_bal = 0; // CMO_WDBAL_*
  uint8_t class_writedown_bal_ancestor_types = 0;
  uint8_t class_writedown_limit = 0; // CMO_WDLIMIT_*
  uint8_t class_writedown_prorata_basis = 0; // 1 CURBAL, 2 BEGBAL, 3 MIN_CURBAL_ORIGBAL,
                                             // 4 MIN_BEGBAL_ORIGBAL
  uint8_t class_balpay_prorata_basis = 0;    // same codes
  int16_t class_nblocks = 0;      // blocks under the class, through every level
  blkp *class_vblocks = nullptr;  // owned; non-null marks a declared class
  cmo_class *class_next = nullptr; // next class of the deal's list
  cmo_class *class_prorata_head = nullptr;
  cmo_class *class_po_related_senior = nullptr;
  cmo_class **class_vrelated_po = nullptr; // owned
  int16_t class_nrelated_po = 0;
  int16_t class_groupno = 0;
  int16_t class_ncombine = 0;     // COMBINE_CLASSES
  cmo_class **class_vcombine = nullptr; // owned
  double *class_vcombine_pct = nullptr; // owned; NULL when no entry had a percentage
  double *class_vmember_pct = nullptr;  // owned; NULL when no member had a percentage
  cmo_class **class_vsupport_classes = nullptr; // owned
  int16_t class_nsupport_classes = 0;
  int16_t class_nsupport_credits = 0;
  cmo_credit **class_vsupport_credits = nullptr; // owned
  exprp class_support_bal_expr = nullptr;        // owned expressions
  exprp class_super_support_bal_expr = nullptr;
  exprp class_support_basis_expr = nullptr;
  uint8_t *class_credit_enhanced = nullptr; // owned; by credit number: 3 covered
  int16_t class_support_basis_group = 0;
  int16_t class_support_groupno = 0;
  uint8_t class_is_support_class = 0; // named in another class's SUPPORT_CLASSES
  cmo_class *class_tree_top = nullptr;
  uint8_t class_combine_type = 0; // exchange type of COMBINE_CLASSES (CMO_COMBINE_*)
  uint8_t class_is_macr = 0;
  int32_t class_wrapped = 0;      // WRAPPED: 0 NONE, 1 INT, 2 PRINC, 3 CF
  double class_balance_ratio = 0.0;
  double class_orig_support_bal = 0.0;
  double class_orig_super_support_bal = 0.0;
  double class_credit_support_pct_rounding = -1.0; // -1.0 not given
  uint8_t *class_vsub_negated = nullptr; // owned; subclasses written with a leading minus
  uint8_t *class_vblk_negated = nullptr; // owned; blocks under the class that count negated
  exprp class_writedown_limit_expr = nullptr;
  exprp class_writedown_target_bal_expr = nullptr;
  exprp class_intshort_base_expr = nullptr;
  uint16_t class_flags = 0;        // CMO_CLF_*
  uint8_t class_ns_intshort_base = 0; // PRORATA_INTSHORT_BASE: 1 BALANCE, 2 ACCRUAL, 3 EXPLICIT
  uint8_t class_writeup_bal = 0;      // 1 TRUE, 2 FALSE
  uint8_t class_distrib_class = 0;    // CMO_CS_*: 1 PRORATA, 2 SUBORD, 3 RULES, 4 ROOTLIST, 5 AUTO
  uint8_t class_distrib_int = 0;
  uint8_t class_distrib_princ = 0;
  uint8_t class_waterfall = 0;        // CMO_WATERFALL_*: 2 SHARE
  uint8_t class_distrib_waterfall = 0; // 1 PRINCIPAL, 2 BALANCE
  uint8_t class_princ_short_alloc = 0; // PSHORT_ALLOC: 1 UNSCHED, 2 PRORATA
  uint8_t class_propagate_sched_unsched = 0; // 1 TRUE, 2 FALSE
  uint8_t class_propagate_payment = 0;       // 1 TRUE, 2 FALSE, 3 CLASSIC
  uint8_t class_no_excess_sub = 0;
  uint8_t class_calc_wdbalint = 0;
  uint8_t class_shortfalls_payback[CMO_N_SHORTFALL_KINDS] = {};  // 1 TRUE .. 4 AS_INTEREST
  uint8_t class_shortfalls_earn_int[CMO_N_SHORTFALL_KINDS] = {}; // 1 TRUE, 2 FALSE, 3 NO_ACCUM,
                                                                  // 4 AS_BALANCE
  uint8_t class_shortfalls_payback_set[CMO_N_SHORTFALL_KINDS] = {};
  uint8_t class_shortfalls_earn_int_set[CMO_N_SHORTFALL_KINDS] = {};
  // Position of the kind's PORTION expression in the deal's argument-expression table; 0 none.
  // 32 bits wide, so that a table of any size can be referred to.
  int32_t class_shortfalls_portion_expr[CMO_N_SHORTFALL_KINDS] = {};
  uint8_t class_dummy_subs_done = 0;
  uint8_t class_is_subordinate = 0;
  uint8_t class_single_group = 0;
  uint8_t class_no_build_tranche = 0;
  uint8_t class_only_special_tranches = 0;
  uint8_t class_non_modeling_for_cs = 0;
  uint8_t class_pseudo_kind = 0;      // CMO_CLASS_PSEUDO_*
  cmo_class *class_combined_into = nullptr; // the class whose COMBINE_CLASSES lists this class
  cmo_exchange *class_exchange = nullptr; // what COMBINE_CLASSES stands for, built on first
                                         // request (owned; deal/items/combine_exchanges.h)

  // Marks of the class-tree look-ups and the function-argument parser.
  int8_t class_in_root_tree = 0; // 1 under the root class, 0 under other top classes
  int8_t class_tree_kind = 0;    // 0 SUBORD tree walks on, 2 ends the walk, others not meaningful
  uint8_t support_fn_used = 0;   // a class-tree function walked through this class
  class_pvcf *class_pvcfp[7] = {}; // present-value settings by cash-flow type
  exprp pv_calc_when = nullptr;    // PV_CLASS_CALC_WHEN: when its present value is computed (owned)
  uint8_t pv_calc_when_state = 0;  // this period: 1 the condition is false, 2 it is true
  blkp class_pseudo_blkp = nullptr; // PSEUDO_TRANCHE CLASS: its block (a deal block, not owned)

  // Set by the payment-rule checks; read where a payment climbs past dummy classes.
  uint8_t class_named_by_rule = 0; // a payment rule names the class
  double class_account = 0.0;      // cash the class holds in the period

  // Aggregates of the members, rebuilt by the class-tree refresh (payment/support/).
  double class_begbal = 0.0;
  double class_curbal = 0.0;
  double class_notional_bal = 0.0; // NOTIONAL_WITH_RULES classes
  double class_shortfall[CMO_N_SHORTFALL_KINDS] = {};
  double class_support_origbal = 0.0;
  double class_support_curbal = 0.0;
  double class_support_notional_origbal = 0.0;
  double class_support_notional_curbal = 0.0;
  double class_support_shortfall_curbal = 0.0;
  double class_nosupp_origbal = 0.0;
  double class_nosupp_curbal = 0.0;
  double class_saved_support_curbal = 0.0;
  double class_promoted_support_origbal = 0.0;
  double class_promoted_support_curbal = 0.0;
  double class_writedown = 0.0;
  double class_support_basis_val = 0.0; // SUPPORT_BASIS value of the last store-mode evaluation
  cmo_class_period class_period;        // per-period work fields, cleared together
  cmo_class_pay class_pay;              // class payments and pending pass-down (class_pay_fields.h)
  cmo_class_excess_sub class_excess;    // the period's excess subordination (class_excess_sub_fields.h)
};

// The size of class vectors: the deal's class limit (200 unless DEFINE SETTINGS
// MAX_CLASS_VECTSIZE gave one; asking fixes it) plus the number of tranches.
int32_t cm_get_max_class_vectsize(cmo *deal);

// Appends a new zero-filled class to the end of the deal's class list and counts it; its number
// is the new count. NULL when the allocation fails and the context returns.
classp cm_append_class(cmo *deal);

// Releases every class of the list with what it owns (vectors, expressions, present-value
// records, long name) and nulls the head.
void cm_free_classes(cmo *deal, classp *head);

// Releases the deal's class look-up vectors: the class vector, the pseudo-class vector, the
// list of support-basis groups and the top-class vector.
void cm_free_class_vectors(cmo *deal);

// Principal-only: 1 when every block under the class has coupon 0 (blk_origcpn) and does not
// float; notional: 1 when every block under the class is notional. Both 1 for a class without
// blocks.
int class_is_pure_po(const cmo_class *c);
int class_is_pure_notional(const cmo_class *c);

// Makes a class that is not dummy yet dummy, and then, depth first, its subclasses.
void cm_set_class_is_dummy(cmo *deal, classp c);

// Spreads the class's principal allocation over its dummy subclasses by their balances (all to
// the first when the class has no balance), recursively; the class is then paid by the rules
// (DISTRIB_CLASS RULES). Nothing for a class whose first subclass is not a dummy.
void cm_do_dummy_subclasses(cmo *deal, classp c);
