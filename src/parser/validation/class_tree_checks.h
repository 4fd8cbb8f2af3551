// The checks of a deal's class trees after parsing: blocks attached to the trees, the place of
// combined classes, the PIK and CALC_WDBALINT settings, the order of the top classes and the
// node numbering, the pay class trees (dummy subclasses, PRORATA_INTSHORT_BASE_EXP, ROOT and
// GROUND), and the balances of combined classes against the classes they combine.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_BLOCK_NOT_IN_TREE[];      // "Block not attached to a node in class ..."
extern const char CMO_MSG_NONPAY_BALRED_CLASS[];    // "Block (%s) with PAY_INT_ON_BALANCE_..."
extern const char CMO_MSG_ROOT_COMBINES[];          // "Class %s has COMBINE_CLASSES, but also ..."
extern const char CMO_MSG_CLASS_LEFT_OUT[];         // "Class %s is left out of the class tree"
extern const char CMO_MSG_CHILD_COMBINES[];         // "... but also has a parent class %s"
extern const char CMO_MSG_PIK_SUBCLASS_NOT_PIK[];   // "Class %s is pik class but its subclass ..."
extern const char CMO_MSG_PIK_SUBCLASSES_ALL_PIK[]; // "Class %s is not pik class but all its ..."
extern const char CMO_MSG_CALC_WDBALINT_EARN[];     // "Class %s has CALC_WDBALINT and ..."
extern const char CMO_MSG_ALL_SUBCLASSES_DUMMY[];   // "All subclasses must be dummy, if one is"
extern const char CMO_MSG_NEED_INTSHORT_BASE_EXP[]; // "Class need PRORATA_INTSHORT_BASE_EXP %s"
extern const char CMO_MSG_NO_INTSHORT_BASE_EXP[];   // "Class can't have PRORATA_INTSHORT_BASE_EXP %s"
extern const char CMO_MSG_ROOT_AND_GROUND[];        // "Class can't be ROOT and GROUND at the ..."
extern const char CMO_MSG_COMBINED_BALANCE[];       // "Combined class %s %s %.2f not match ..."

extern const char CMO_MSG_TBAL_SENIOR_BEFORE[];     // "The function TBAL(\"SENIOR\") lies before ..."
extern const char CMO_MSG_SENIOR_NOT_CLASS1[];      // "SENIOR class is not class#1"
extern const char CMO_MSG_NO_SENIOR_CLASS[];        // "but no SENIOR class is in deal"

// The class number the formula parser gives SENIOR when TBAL("SENIOR") comes before the classes.
constexpr int32_t kParserSeniorClassno = 1;

// When the formula parser took TBAL("SENIOR") for class 1 (it came before any class), the class
// SENIOR must exist and be class 1; else fatal "The function TBAL(\"SENIOR\") lies before  !
// CROSSOVER " with the reason.
void cm_validate_parser_did_senior_classno(cmop deal);

// Checks the class trees of a deal with a root class (the VALIDATE_CLASS_TREE stage), after the
// parser's SENIOR class number (above): the blocks,
// the classes in declaration order, then the top-class order and node numbering, and the pay
// class tree of every top class.
void cm_validate_class_tree(cmop deal);

// The pay class tree under c: marks it in the root tree or not, makes the subclasses of a dummy
// class dummy, and checks the subclasses' order of dummies, their PRORATA_INTSHORT_BASE_EXP
// against the class's PRORATA_INTSHORT_BASE EXPLICIT, and that a ground class is neither the root
// nor a child of a ROOTLIST root.
void cm_validate_payclass_tree(cmop deal, classp c, int32_t in_root_tree);

// At level 10: each combined class's current balance (with `check_orig` also its original one)
// against its combining classes' sum times its balance ratio, within the COMBINE_CLASS_BALANCE
// tolerance (0.5 without one).
void cm_validate_combine_class_bal(cmop deal, int32_t check_orig);
