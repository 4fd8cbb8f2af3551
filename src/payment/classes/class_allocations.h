// Class allocations of group collateral: the shifting-interest entries of a CALCULATE list
// (AMOUNT, FRACTION or PERCENT of chosen principal items, interest items and the negative
// amortisation of one collateral group) give classes their shares of the period's collateral;
// at the end of the list the "tip of bucket" pays back allocation shortfalls, runs the class
// waterfalls and distributes the collection cash down the class trees.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"
#include "parser/sections/shifting_interest.h"

extern const char CMO_MSG_ALLOC_NEEDS_CLASSES[];   // "Calculate Shiftint: needs classes"
extern const char CMO_MSG_ALLOC_NON_PAYMONTH[];    // "Allocation not allowed in non_paymonth_section"
extern const char CMO_MSG_ALLOC_AFTER_TIP[];       // "Allocation after tip of bucket not allowed"
extern const char CMO_MSG_BAD_SHIFTINT_TYPE[];     // "CMO_CALC: Bad Calculate Shiftint type ..."
extern const char CMO_MSG_UNUSUAL_NEGAM[];         // "Unusual negam amt allocated for class %s ..."
extern const char CMO_MSG_BAD_INTEREST_ALLOC[];    // "Deal %.200s Bad CDI \"%s\" allocation rule: ..."
extern const char CMO_MSG_BAD_PRINCIPAL_ALLOC[];  // "... allocation rule at line #%d: ..."

// Runs the allocation entry `e` of a CALCULATE list (its records, one per group or item list).
void cm_calc_class_allocation(cmop deal, const prp *e);
// The end of the CALCULATE list that made allocations: the tip of bucket, once per period.
void cm_calc_allocations_end(cmop deal);

// The fraction and amount of `value` on `base` by the entry's kind (A amount, F fraction,
// P percent); false for another kind (reported).
bool cmo_calc_convert_pct(cmop deal, const prp *e, char kind, double base, double value,
                          double &fraction, double &amount);
// The value of a LIMIT entry so that its principal allocation stays within the class's room
// (balance less allocation), in the entry's own kind.
double cm_calc_limit_num_val(cmop deal, classp c, const prp *e, const cmo_pr_calc *rec,
                             double value);
// The LIMIT arithmetic: an allocation of `asked` (out of items totalling `base`) is cut to the
// class's room, a negative one (unless #_SHIFTINT_LIMIT_ALLOW_NEGTIVE) to what was allocated;
// the result in the kind's terms (F a fraction, P a percentage, A the amount), or `value`
// unchanged when nothing was cut.
double calc_shiftint_limit(cmop deal, classp c, char kind, double base, double asked,
                           double value);
// Pays back allocation shortfalls, runs the waterfalls and moves the period's cash into the
// root class, then distributes the class trees.
void cm_tip_bucket(cmop deal);
