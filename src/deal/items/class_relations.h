// The building blocks of the class credit model: the class predicates (principal-only, XRS
// interest-only, regular), the entry of a relation into the class relation matrix, the model
// of a class subtree and of a whole class tree (next-junior chains, pro rata heads, source and
// support groups, relations between siblings), the relations a combine class contributes, the
// next-junior loop check and the promotion of principal-only classes to their senior class.
//
// The relation matrix is the deal's `credit_model.cmo_class_relations`, indexed by class number:
// 1 the row class is senior to the column class, 2 the two rank together.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_exchange;
struct group;

extern const char CMO_MSG_NEXT_JUNIOR_LOOP[];    // class
extern const char CMO_MSG_NO_SENIOR_FOR_PO[];    // PO class
extern const char CMO_MSG_PO_ALREADY_PROMOTED[]; // PO class, senior, earlier senior
extern const char CMO_MSG_PBG_BASIS[];           // basis code
extern const char CMO_MSG_PBG_METHOD[];
extern const char CMO_MSG_PBG_EXPLICIT_SUPPORT[]; // class
extern const char CMO_MSG_PBG_NO_ORIG_COLL_BAL[];  // balance, group's printable name
extern const char CMO_MSG_PBG_BAD_TAG[];           // subclass, its tag group
extern const char CMO_MSG_PBG_OVERLAP_CLASSES[];   // class, subclass, group, subclass, group
extern const char CMO_MSG_PBG_OVERLAP_GROUPS[];    // group, group
extern const char CMO_MSG_IMPROPER_SOURCE_TRANCHE[];
extern const char CMO_MSG_MEZ_JUN_AND_SEN[];      // class, subordinate subclass, block

// Relation codes.
enum : uint8_t { CMO_REL_NONE = 0, CMO_REL_SENIOR = 1, CMO_REL_TOGETHER = 2 };

// Class flag bit set by the model on a class that is some class's next junior.
constexpr uint16_t CMO_CLF_IS_NEXT_JUNIOR = 0x0040;

// Principal-only: WRITEDOWN_LIMIT OPTIMAL or BALANCE and a first block that is an XRS PO strip,
// or pays no coupon, does not float, with every block of the class alike. XRS interest-only:
// the same limits and a first block of strip -2, or of strip 3 that is notional. Regular:
// neither, and not purely notional. A class without blocks is neither PO nor XRS-IO.
bool cm_class_is_po(const cmo_class *c);
bool cm_class_is_xrs_io(const cmo_class *c);
bool cm_class_is_regular(const cmo_class *c);

// Enters the relation `code` of a to b (and its mirror), then for every subclass of a against
// b and for a against every subclass of b. Nothing is entered between two children of a
// ROOTLIST root, from a class with a plain SUPPORT_BALANCE, with a class outside credit
// support (unless reporting is limited), for code 2 towards a class with a plain
// SUPPORT_BALANCE, towards a notional class, or where a strict relation exists either way.
void set_class_support_matrix_relation(cmop deal, classp a, classp b, int32_t code);

// Models the class and, recursively, its subtree.
void cm_build_subtree_credit_model(cmop deal, classp c);
// Models one top or pseudo class tree (a combine class of one block over one class of one block
// makes its tranche take that class's tranche as its credit-support source), then enters the
// sibling and SUPPORT_CLASSES relations of every class of the deal.
void cm_build_tree_credit_model(cmop deal, classp top);
// The relations of a combine class with the classes it combines and with every class they
// relate to.
void set_class_support_matrix_from_combine_class(cmop deal, classp k);

// A tranche the credit model gives credit-support records: one with blocks that is ordinary, a
// component, a class pseudo tranche or an EXCHANGE tranche.
bool cm_credit_modelled_tranche(const tranche *t);

// The tranche relations across an exchange: a tranche k that every modelled tranche (see
// above) of the first list relates to in the same way (the same non-zero cell) is related so by
// every tranche of the second list that has no relation with k yet. Only the second list's rows
// change.
void set_tranche_support_matrix_from_exchange(cmop deal, const cmo_exchange *x);

// SERIOUS: a next-junior chain longer than the class count is a loop, reported once for each
// class whose chain runs into it.
void check_for_loop_in_class_next_junior(cmop deal);

// The senior class a PO or XRS-IO class rides with, or NULL (reported at EXTENDED with
// `report`).
classp cm_xrs_class_promote_to_class(cmop deal, classp c, int report);
// MODERATE, for a PRORATA_BY_GROUP class c measuring group g: two groups of g's CREDIT_OCY_GROUPS
// list of which the first is associated with the second are reported, naming the subclasses
// tagged with them when there are such subclasses.
void cm_validate_ocy_groups_strv(cmop deal, classp c, group *g);
// EXTENDED: a pro rata class with a subordinate subclass must not hold a SEN block without
// credit-enhancement cover (not for the deal HMT05001).
void check_for_inconsistent_mez_jun_tranche_type(cmop deal);

// Records the senior on the PO class and its whole subtree (SERIOUS when already promoted).
void cm_set_class_po_related_senior_subtree(cmop deal, classp po, classp senior);
// ORs the ancestor-type bits into the class and its subtree, stopping at classes that have them.
void cm_addto_class_writedown_bal_ancestor_types(cmop deal, classp c, uint8_t bits);
