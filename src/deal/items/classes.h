// The class record (`classp`): a node of the deal's class trees with its member blocks and
// sub-classes, the links the class parser and COMBINE_CLASSES make, the marks the validation and
// the argument parser set, and the class settings that the CLASS keywords store and the default
// filler completes (deal/items/class_defaults.h).
//
// The record is plain: its vectors and the records it points at belong to the deal (the class
// declarations allocate them and the deal teardown releases them), so the pointers only refer.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/item_name.h"

struct cmo_class;
using classp = cmo_class *;

// Combination kinds of COMBINE_CLASSES, counted from 1 ("MACR" 1 ... "UNCAPPING" 10).
constexpr int8_t CMO_COMBINE_PNOTE = 6;

// Root kind of a ROOTLIST deal (the root class's DISTRIB_CLASS code).
constexpr uint8_t CMO_DISTRIB_ROOTLIST = 4;

// The settings of a class: 8-bit codes, 0 where the deal file gave none.
struct cmo_class_settings {
  uint8_t distrib_class = 0;   // 1 PRORATA, 2 SUBORD, 3 RULES, 4 ROOTLIST, 5 AUTO
  uint8_t distrib_int = 0;     // as DISTRIB_CLASS
  uint8_t distrib_princ = 0;   // as DISTRIB_CLASS
  uint8_t writedown_bal = 0;   // 1 PRORATA, 2 SUBORD, 4 ROOTLIST, 10 RULES, 17 PRORATA_BY_GROUP,
                               // 33 PRORATA_BY_RULES
  uint8_t writedown_limit = 0; // 1 NONE, 2 OPTIMAL, 3 BALANCE
  uint8_t prorata_intshort_base = 0; // 1 BALANCE, 2 ACCRUAL, 3 EXPLICIT
  uint8_t waterfall = 0;       // 1 SUBORD, 2 SHARE, 3 UP, 4 RULES, 5 ROOTLIST, 6 PRORATA
  uint8_t distrib_waterfall = 0; // 1 PRINCIPAL, 2 BALANCE
  uint8_t writeup_bal = 0;     // 1 TRUE, 2 FALSE
  uint8_t pshort_alloc = 0;    // 1 UNSCHED, 2 PRORATA
  uint8_t writedown_prorata_basis = 0; // 1 CURBAL, 2 BEGBAL, 3 MIN_CURBAL_ORIGBAL,
                                       // 4 MIN_BEGBAL_ORIGBAL
  uint8_t balpay_prorata_basis = 0;    // as WRITEDOWN_PRORATA_BASIS
  uint8_t propagate_sched_unsched = 0; // 1 TRUE, 2 FALSE
  uint8_t propagate_payment = 0;       // 1 TRUE, 2 FALSE, 3 CLASSIC
  uint8_t calc_wdbalint = 0;           // a flag
  uint8_t shortfall_payback[CMO_N_SHORTFALL_KINDS] = {}; // 1 TRUE, 2 FALSE, 3 PORTION,
                                                         // 4 AS_INTEREST
  double shortfall_payback_portion[CMO_N_SHORTFALL_KINDS] = {}; // PORTION parameter; 0 none
  uint8_t shortfall_earn_int[CMO_N_SHORTFALL_KINDS] = {}; // 1 TRUE, 2 FALSE, 3 NO_ACCUM,
                                                          // 4 AS_BALANCE
  double credit_support_pct_rounding = -1.0; // negative: not given
};

// Setting codes used by the default filler.
enum : uint8_t {
  CMO_CS_PRORATA = 1,
  CMO_CS_SUBORD = 2,
  CMO_CS_RULES = 3,
  CMO_CS_AUTO = 5,
  CMO_WDBAL_PRORATA = 1,
  CMO_WDBAL_SUBORD = 2,
  CMO_WDBAL_PRORATA_BY_GROUP = 17,
  CMO_WDLIMIT_NONE = 1,
  CMO_WDLIMIT_OPTIMAL = 2,
  CMO_WDLIMIT_BALANCE = 3,
  CMO_WATERFALL_SUBORD = 1,
  CMO_WATERFALL_RULES = 4,
  CMO_TRUE_CODE = 1,
  CMO_FALSE_CODE = 2,
  CMO_PORTION_CODE = 3,
};

// A class present-value settings record (filled by the class present-value set-up).
struct class_pvcf;

struct cmo_class {
  cmo_class *c_next = nullptr;     // next class of the deal's list
  int32_t c_no = 0;                // 1-based class number
  cmo_itemname c_name;
  cmo_class *c_parent = nullptr;
  int32_t c_nsub = 0;              // sub-classes
  cmo_class **c_vsub = nullptr;
  int16_t c_nblocks = 0;           // member blocks
  blkp *c_vblocks = nullptr;
  int8_t c_in_root_tree = 0;       // 1 under the root class, 0 under other top classes
  uint16_t c_flags = 0;            // bit value 1: every member block is excluded from support
  uint8_t c_combined = 0;          // the class carries a combination link
  cmo_class *c_combine = nullptr;  // the combination class COMBINE_CLASSES made
  int8_t c_combine_kind = 0;       // on a combination class: 1 MACR ... 6 PNOTE ... 10 UNCAPPING
  uint8_t c_is_combined = 0;       // the class is a combined class
  cmo_class **c_combine_list = nullptr; // the classes it combines
  int32_t c_n_combine = 0;
  int8_t c_tree_kind = 0;          // 0 SUBORD tree walks on, 2 ends the walk, others not meaningful
  uint8_t support_fn_used = 0;     // a class-tree function walked through this class
  uint8_t c_drf = 0;               // declared with DRF
  cmo_class *c_next_subord = nullptr; // the next subordinate sibling (writedown subordination)
  int32_t c_notional_mark = 99;    // 0, the members' common notional basis code, or 99
  cmo_class_settings c_set;
  class_pvcf *class_pvcfp[7] = {}; // present-value settings by cash-flow type
};
