// The class services that the block pay actions and the dispatcher call and that the class pay
// actions bring: the class pay actions of CLASS records, the passing of class payments down the
// class trees, the class principal-share limit, the pro-rata basis allocation, and the FROM
// class list of a block's clean-up. Until they are joined here each raises
// "<service> <function> is not supported yet" where a deal needs it.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

void class_sequential_pay(cmop deal, const prp *clause);
void class_prorata_pay(cmop deal, const prp *clause);
void class_concurrent_pay(cmop deal, const prp *clause);

// Passes every queued payment of a pending class down one level; 1 when a subclass became
// pending in turn, else 0.
int32_t cm_class_pass_payment(cmop deal, classp c);

// Limits `amount` to the class's share of the period's collateral principal (the class of
// `block`), under the class allocation percentages.
void limit_to_class_princ_amt(cmop deal, const prp *clause, blkp block, double &amount);

// Allocates `amount` over `n` sections pro rata by `shares`, each capped at its entry of `caps`,
// the excess over the caps redistributed among the others when `redistribute` is set; the
// sections' amounts are left in `amounts`.
void cm_alloc_prorata_basis(cmop deal, double amount, int32_t n, const double *shares,
                            double *amounts, const double *caps, int32_t redistribute);

// Makes the class the rule's only FROM class source (its account the amount).
void setup_from_class_list_1(cmop deal, classp c);
// 1 when the class is in the running rule's FROM class list.
int32_t class_in_from_class_list(cmop deal, classp c);
