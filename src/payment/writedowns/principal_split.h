// The split of a block's period principal into its scheduled and unscheduled parts, by the
// share of scheduled principal in what the block's class (or, without a class, the collateral)
// paid in the period.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/record/deal.h"

// "PAY_TRANCHES: class_princ_short_alloc unknown!": a class without a principal-shortfall
// allocation method.
extern const char CMO_MSG_PSHORT_ALLOC_UNKNOWN[];

// The class that pays for c: c, or past the dummy classes that pass their payments on, their
// first parent that is not one.
const cmo_class *cm_paying_class(const cmo_class *c);

// Principal item `code` of the collateral behind the block (lag as cm_coll_p_misc): the whole
// collateral's, or the sum over the associated groups of the block's group when the groups pay
// down independently.
double cm_block_coll_p_misc(cmop deal, const block *b, int32_t code, int32_t lag);

// The block's principal paid (less its accrued principal when a tranche is given, except for a
// class tranche or a run where the collateral never pays down) split into *sched and
// *unsched. Both 0 when neither the class nor the block paid principal.
void cm_calc_blk_sched_unsched(cmop deal, trp tranche, blkp b, double *sched, double *unsched);

// The scheduled part of a combined class's principal paid: its principal paid times the share
// of scheduled principal in the split of every member class's blocks (by the members'
// weights). 0 when it paid less than 5e-05.
double cm_calc_combine_class_sched_numerator(cmop deal, classp c);
