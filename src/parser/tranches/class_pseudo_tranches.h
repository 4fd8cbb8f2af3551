// The class pseudo tranches: when the pay-rule section starts (the PAYMENT_RULES or CROSSOVER
// record), each class that has a parent class, is a pseudo class or combines classes gets a
// pseudo tranche of kind 3 that links every block under the class, so that the class's cash
// flows are reported like a tranche's.
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_CROSSOVER_BEFORE_CUSIP[]; // "CROSSOVER statement is required ..."

// The class pseudo tranches of the deal, made by the first call only, in class-list order.
void make_class_pseudo_tranches(cmop deal);
// The class's pseudo tranche, or NULL when the class gets none: it is no sub-class, pseudo or
// combining class, has NO_BUILD_TRANCHE, or a tranche has its name already. Once the tranche
// number vector exists none is made and the SERIOUS check reports it.
trp make_one_class_pseudo_tranche(cmop deal, classp c);
// The class of a class pseudo tranche (t_class_no) and the class's own block (its PSEUDO_TRANCHE
// CLASS block, NULL when it has none) into `own`: the links count that block referenced but take
// none of its marks. False when the class number is bad (the error came back).
bool cm_class_pseudo_own_block(cmop deal, const tranche *t, blkp *own);
