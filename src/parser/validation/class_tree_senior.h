// Senior support of the class tree: a super-senior tranche (whole-loan type with SPR and SEN)
// must have senior tranches below it that absorb losses first, through its class's place in a
// subordinated tree, its SUPPORT_CLASSES, a support balance, a combined class, or, for an
// exchange tranche, the exchange it is made of.
#pragma once

#include "deal/items/classes.h"
#include "deal/record/deal.h"

struct tranche;
struct block;

extern const char CMO_MSG_SUPER_SENIOR_UNSUPPORTED[]; // "Tranche %s has SUPER SENIOR ..."

// 1 when the class has senior support.
int cm_class_has_senior_support(cmop deal, const cmo_class *c);

// At EXTENDED 12, for a recent deal that is not a child deal and not paid down: the block of
// tranche t, when it is super senior, outstanding and not notional, must be supported.
void cm_check_super_senior_support(cmop deal, const tranche *t, const block *b);
