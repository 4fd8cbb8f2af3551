// The class-tree checks of support declarations and group placement, made at EXTENDED 12 for
// deals that are not child deals: SUPPORT_CLASSES that every sibling repeats (they belong on the
// parent), several SUPER_SUPPORT_BALANCE subclasses under a subordinated parent, XRS
// principal-only classes over subclasses that are not, PRORATA_BY_GROUP classes whose subclass
// sits in their own group, and blocks of a ROOTLIST child outside its group.
#pragma once

#include "deal/items/classes.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_IDENTICAL_SUPPORT_CLASSES[]; // "Class %s and its siblings have ..."
extern const char CMO_MSG_MULTIPLE_SUPER_SUPPORT[];    // "Class %s has multiple subclasses with ..."
extern const char CMO_MSG_XRS_PO_SUBCLASS[];           // "XRS_PO class %s has subclass %s which ..."
extern const char CMO_MSG_PRORATA_BY_GROUP_BLOCK[];    // "Class %s is PRORATA_BY_GROUP, but ..."
extern const char CMO_MSG_PRORATA_BY_GROUP_CLASS[];    // "Class %s is PRORATA_BY_GROUP, but ..."
extern const char CMO_MSG_ROOTLIST_TRANCHE_UNRELATED[]; // "Block \"%s\" (group %d) is attached ..."
extern const char CMO_MSG_ROOTLIST_COMPONENT_UNRELATED[]; // "Block \"%s#%d\" (group %d) is ..."
extern const char CMO_MSG_ROOTLIST_BLOCK_UNRELATED[];   // "Block %d (group %d) is attached to ..."

// The class takes writedowns by subordination: WRITEDOWN_BAL SUBORD or RULES.
bool cm_class_writedown_subord_or_rules(const cmo_class *c);

// An XRS principal-only class: WRITEDOWN_LIMIT OPTIMAL or BALANCE, and a first block that is a PO
// strip, or pays no coupon, does not float and leads a purely principal-only class.
bool cm_class_is_xrs_po(const cmo_class *c);

// A class the support computations pass over: an XRS principal-only class, a purely notional
// class, or a class under WRITEDOWN_LIMIT OPTIMAL or BALANCE whose first block is an IO strip or
// a notional block of XRS band 3. Such a sibling need not repeat its siblings' SUPPORT_CLASSES,
// and the senior amount of a pro-rata-by-group structure looks past it.
bool cm_class_passed_over_for_support(const cmo_class *c);

// SUPPORT_CLASSES of c under a parent that is neither SUBORD nor RULES, repeated by every sibling.
void cm_check_sibling_support_classes(cmop deal, const cmo_class *c);

// The checks of c's subclasses.
void cm_check_subclass_support(cmop deal, const cmo_class *c);

// Under a ROOTLIST root class, child i stands for the root group's i-th group (or group i + 1
// when the root group was not declared ROOT_LIST): each block under it must lie in a group
// related to that one.
void cm_check_rootlist_groups(cmop deal);
