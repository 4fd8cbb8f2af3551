// The credit-enhancement marks of the class credit model: which collateral groups, blocks,
// classes and tranches each credit enhancement (reserve fund, letter of credit, financial
// guaranty) covers. Each entity keeps a byte vector by credit number, `n_credits` + 1 entries,
// allocated zero-filled through the deal's context on first use and released with the entity;
// the value says how the entity is covered:
//   1 a collateral group (grp_credit_enhanced), or a block covered through its group;
//   2 a block named directly (blk_credit_enhanced);
//   3 a class (class_credit_enhanced), or a block covered through its class;
//   4 a tranche named directly (t_credit_enhanced).
// The run-time credit support reads the vectors; nothing here changes after the model is built.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

// Entity kinds of cm_mark_entity_credit_enhanced: the item-list kinds of an ON list.
enum : int32_t {
  CMO_MARK_GROUP = 1,
  CMO_MARK_BLOCK = 2,
  CMO_MARK_CLASS = 3,
  CMO_MARK_TRANCHE = 4,
};

// Marks the entity of that kind and number as covered by credit k: a group marks its constituent
// groups (a subset group does not: they are the groups it draws from) and then the subset groups
// over it (an already marked group ends the descent), a class
// its subclasses, a tranche its blocks. A number that names no record goes to the number error
// reporters ("can't find GROUP# %d", and the class, block and tranche misses); when the error
// comes back nothing is marked. A credit number outside the deal's credits, or another kind,
// marks nothing.
void cm_mark_entity_credit_enhanced(cmop deal, int32_t k, int32_t kind, int32_t number);

// 1 when group g counts as covered by credit k: it is marked already, or it has constituent
// groups and (unless it is a subset group) every one of them counts; a group found to count is
// marked, with the subset groups over it. 0 for the root group of a deal whose root class is
// ROOTLIST, even when it is marked. Groups that list each other end the search (they do not
// count) instead of the stack.
int cm_set_group_subgroup_enhanced(cmop deal, group *g, int32_t k);

// SUPPORT_CREDITS: marks the class (and so its subtree) for each credit it lists, then does the
// same for every subclass.
void cm_propagate_support_credits(cmop deal, cmo_class *c);

// The marks of every credit enhancement, in credit-number order, then SUPPORT_CREDITS from the
// root class. What an enhancement marks: the FOR blocks of each of its claim buckets; when a
// bucket has no FOR list, or the enhancement has no buckets, its ON list (a COLLAT item there
// also marks each top group whose constituents are all covered).
void cm_mark_credit_enhancements(cmop deal);

// The block's own marks after its class and groups are known: for each credit, 1 when its source
// group g is marked, else 3 when its class is, else the mark of the class's first combined class,
// else (for a class that combines one class) the mark of that class's first block; a mark it
// holds already stays where none of these applies. For a class of combine type 2, 4 or 7 the
// first block of the first combined class takes a mark the block has where it has none. A block
// that receives no mark gets no vector. g may be NULL.
void cm_mark_block_credits(cmop deal, block *b, const group *g);
