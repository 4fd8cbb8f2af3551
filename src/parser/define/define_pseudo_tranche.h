// DEFINE PSEUDO_TRANCHE: a tranche-like item that the engine reports beside the real tranches,
//   DEFINE PSEUDO_TRANCHE COLLAT [GROUP g] block-keywords
//   DEFINE PSEUDO_TRANCHE CLASS class block-keywords
//   DEFINE PSEUDO_TRANCHE HEDGE_NET hedge block-keywords
//   DEFINE PSEUDO_TRANCHE COMBO name [PY_BASIS ...] = [PCT p i OF] tranche {sep [PCT p i OF] tranche}
//   DEFINE PSEUDO_TRANCHE EXPENSE expense block-keywords
// Each kind makes (or adjusts) the block that carries the item and reads the block keywords that
// make sense for it; a COMBO makes a pseudo tranche over the blocks of its component tranches.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_PT_COLLAT_TWICE[];       // group
extern const char CMO_MSG_PT_COLLAT_NO_TRANCHE[];
extern const char CMO_MSG_PT_CLASS_UNKNOWN[];      // class
extern const char CMO_MSG_PT_CLASS_UNDECLARED[];   // class
extern const char CMO_MSG_PT_CLASS_TWICE[];        // class
extern const char CMO_MSG_PT_CLASS_NO_BUILD[];     // class
extern const char CMO_MSG_PT_HEDGE_UNKNOWN[];      // hedge
extern const char CMO_MSG_PT_COMBO_EXISTS[];       // tranche
extern const char CMO_MSG_PT_COMBO_UNKNOWN[];      // tranche
extern const char CMO_MSG_PT_COMBO_SELF[];         // tranche
extern const char CMO_MSG_PT_COMBO_UNDECLARED[];   // tranche
extern const char CMO_MSG_PT_EXPENSE_UNKNOWN[];    // expense
extern const char CMO_MSG_PT_EXPENSE_UNDECLARED[]; // expense
extern const char CMO_MSG_PT_EXPENSE_NO_BUILD[];   // expense

// The pseudo-tranche kind of a COMBO tranche and its second kind byte.
constexpr int8_t CMO_TK_COMBO = 15;
constexpr int8_t CMO_TK2_COMBO = 4;

// The DEFINE kind (cursor after PSEUDO_TRANCHE).
void cm_pars_define_pseudo_tranche(cmop deal);
