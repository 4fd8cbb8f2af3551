// The first class share of a rule's FROM CLASS list: the class that pay actions working
// through class accounts (COUPON, ACCRUE, CLASS ACCRUE) take as the one the rule pays from.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// The first argument of the list's first section, or, past up to two leading arguments that are
// no class number (a percentage written before the class), the argument after them. NULL for a
// list without arguments (`ran_out` false) or one that ends among the leading arguments
// (`ran_out` true); the caller reports either.
prap *cm_from_class_first_share(cmop deal, const prp *from, bool *ran_out);
