// The class credit model of a whole-loan deal, built once after the class tree is validated:
// the support basis and its groups, the class and tranche relation matrices, the class tree
// models, the promotion of principal-only classes to their senior class, the support groups of
// the blocks and the checks of the model (among them the order of a MACR exchange's classes).
// Other deals are left untouched (no matrices).
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_PO_PRECEDES_SENIOR[]; // PO class, senior, parent
extern const char CMO_MSG_PO_SENIOR_SUBORD[];   // senior, PO class, senior
extern const char CMO_MSG_PNOTE_NOT_SET_UP[];   // group
extern const char CMO_MSG_CROSSED_NO_BLOCKS[];
extern const char CMO_MSG_CROSSED_NO_ROOTLIST[]; // "NONE"
extern const char CMO_MSG_SUPPORT_GROUP_INCONSISTENT[]; // group, tranche
extern const char CMO_MSG_MACR_ORDER[];   // MACR class
extern const char CMO_MSG_MACR_UNKNOWN[]; // two classes, MACR class
extern const char CMO_MSG_MACR_MIXED[];   // MACR class
extern const char CMO_MSG_CS_SOURCE_MISSING[]; // "Improper reference to tranche in credit ..."

// The tranche pass of the model: each tranche's credit-support records take the support group
// code of its credit-bearing blocks (999 none, -1 mixed), crossed tranches get their crossed
// records, a source tranche lends its flags, and a tranche in no class leaves credit support.
// Tranches with t_cs_flags bit 0x100 go first.
void cm_credit_model_tranche_pass(cmop deal);

// The driver's stage: builds the model of a whole-loan deal.
void cm_build_credit_model(cmop deal);

// The class-tree stage of the driver that comes before it: the groups attached to the class
// nodes (the class-tree checks and the node numbers follow in parser/validation/).
void cm_drive_groups_to_classes(cmop deal);
