// The period's loss writedowns over the class trees: the root class is written down to its
// target (its WRITEDOWN_TARGET_BALANCE, else group 0's bond value), each class passes its
// writedown to its subclasses by its WRITEDOWN_BAL method (pro rata, most junior first, by the
// groups of a ROOTLIST root, or not at all under RULES) and a leaf class to its blocks pro rata;
// a payment rule that wrote a class down has the by-rule pass bring its blocks down to it; the
// combine classes follow their members. The same walk measures the blocks' unrealized or implied
// writedowns without changing a balance.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_LOSSES_NO_TREE[];         // "CM_LOSSES: writedown but no subordination tree"
extern const char CMO_MSG_BAD_WRITEDOWN_BAL_TYPE[]; // "CM_WRITEDOWN bad writedown_bal_type"
extern const char CMO_MSG_ROOTLIST_WRITEDOWN_SUM[]; // "CM_WRITEDOWN: total writedown != sum ..."

// The period's writedown pass; `losses` on writes the root down for the period's losses.
void cm_writedown_losses(cmop deal, int32_t losses);

// Writes the class down by *amount (a negative amount writes it up), which is lowered by what
// the class absorbed. `by_rule` adds every class's rule writedown amount on the way. With
// `measure` the walk only measures: the blocks' unrealized writedowns (by_rule 0) or their
// implied writedowns (by_rule 1) are summed into *measure, which starts at 0, and no balance
// changes.
void cm_writedown_class(cmop deal, classp c, double *amount, int32_t by_rule, double *measure);

// What a payment rule has already taken off the class's balance and its blocks still carry:
// the blocks' (or subclasses') balances over the class balance, never below 0.
double cm_calc_rule_writedown_amt(cmop deal, const cmo_class *c);

// The combine classes follow their members: the first pass the classes that are not MACR
// combinations, the MACR pass the MACR ones, a block written down by one MACR class at most.
void cm_writedown_losses_combine_classes(cmop deal, int32_t macr_pass);

// 1 when the class is a member of a combine class that is not a MACR combination.
int cm_has_non_macr_combclass(cmop deal, const cmo_class *c);
