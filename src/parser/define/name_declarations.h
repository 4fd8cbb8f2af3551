// DEFINE TRANCHE, CLASS, TRIGGER, CREDIT_ENHANCEMENT, OPTIONAL_REDEMPTION, SCHEDULE and
// EXPENSE: names announced ahead of the records that describe the items. Each name of the list
//   DEFINE <kind> "name" {separator "name"}      (separator "+", "," or "&")
// becomes an empty record of its kind, numbered in order of creation and marked as declared
// only (a tranche, block, credit enhancement or schedule kind 'c', a trigger type 99), so that
// formulas and later records can name the item before its own record is read. A tranche name
// may carry a block count in brackets ("A"[3]) or the number of one more block ("A#2").
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_DECL_TRANCHE_QUOTE[];   // "Tranche name with quote expected"
extern const char CMO_MSG_DECL_TRANCHE_TWICE[];   // "Tranche defined more than once - %s"
extern const char CMO_MSG_DECL_TRANCHE_REST[];    // "Unexpected info after define tranche ..."
extern const char CMO_MSG_DECL_TRANCHE_DEFINED[]; // "Tranche already defined - %s"
extern const char CMO_MSG_DECL_BAD_BLOCKNO[];     // "Bad block# (#%s), (#%d) expected"
extern const char CMO_MSG_DECL_DISPLAY_ORDER_TWICE[]; // "Duplicated DEFINE TRANCHE DISPLAY_ORDER."
extern const char CMO_MSG_DECL_EXPENSE_NAME[];    // "expense name expected"

// The kind handlers (cursor after the kind word); each reads its list to the end.
void cm_pars_define_tranche(cmop deal);
void cm_pars_define_classname(cmop deal);
void cm_pars_define_trigger(cmop deal);
void cm_pars_define_ece(cmop deal);
void cm_pars_define_optr(cmop deal);
void cm_pars_define_schedule(cmop deal);
void cm_pars_define_expname(cmop deal);
