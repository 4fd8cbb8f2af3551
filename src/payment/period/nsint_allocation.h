// The allocation of the period's uncompensated PRO_RATA interest shortfalls (gathered in group
// 0's pools by kind) over the class trees to the blocks as non-supported interest shortfalls
// (NSINTS): each class passes its amount on to its subclasses by their share of the allocation
// basis (BALANCE, ACCRUAL or EXPLICIT), a ground class to the blocks that take writedowns; a
// ROOTLIST class gives each subclass the pool of its own group. A block's share lowers what it
// is due and becomes its shortfall of the NSINT kind.
//
// Field readings: a block's int_due is blk_int_due, its nsints blk_cur_nsints with
// blk_has_cur_nsints, nsints_total blk_nsis_open, shortfall_tracked blk_nsint_keep; a class's
// balance is the refreshed class_curbal; the bonds' optimal interest total_bond_int is
// intstep.bond_int_optimal, deal_bal the period's cmo_deal_bal. The model has no accrual basis
// adjustment of a class (nsints_base_adj): it counts as 0.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_NSINTS_NO_CLASS[]; // "CM_ALLOCATE_NSINTS_TREE: Attempt to ..."
extern const char CMO_MSG_BAD_NS_INTSHORT_BASE[]; // "Bad class_ns_intshort_base"

// Allocation bases (PRORATA_INTSHORT_BASE).
enum : int32_t {
  CMO_NSBASE_BALANCE = 1,
  CMO_NSBASE_ACCRUAL = 2,
  CMO_NSBASE_EXPLICIT = 3,
};

// The period's allocation of each kind from the root class, then over every combine class the
// NSINTS its members' blocks took, by the members' weights. Nothing while the bonds earn no
// interest or the deal has no balance.
void cm_allocate_nsints_to_classes(cmop deal);
// The amount of the kind allocated over the tree from `c`.
void cm_allocate_nsints_tree(cmop deal, classp c, int32_t kind, double amount);
// The allocation basis of a class (when given) or a block under `code`.
double cm_ns_intshort_base_amt(cmop deal, const cmo_class *c, const block *b, int32_t code);
