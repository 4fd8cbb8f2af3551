// Class payment pass-down and the allocation shortfall payback: payments queued on a class by
// PROPAGATE_PAYMENT are passed one level down its tree out of a FROM CLASS source that holds
// exactly the queued amount; allocation shortfalls are paid back into the principal allocations
// of a subtree's ground classes.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/record/deal.h"

// Makes the class the current FROM source with `amount`: the FROM sources become everything the
// period has, and the rule's total and class source the amount, out of the deal's FROM CLASS
// clause (built on first use).
void setup_from_class_list(cmop deal, classp c, double amount);
// The same with the class's whole account.
void setup_from_class_list_1(cmop deal, classp c);

// Passes every queued kind of a pending class down one level, in kind order, and marks it
// passed; 1 when a subclass became pending in turn, else 0.
int32_t cm_class_pass_payment(cmop deal, classp c);
// Passes one queued amount of one kind down one level: pro rata or subordinated to the
// subclasses by DISTRIB_CLASS, or pro rata to the member blocks of a ground class (penalties and
// deferred interest left over go to its first block). The rule's FROM state is put back
// afterwards, also when an error passes through. 1 when a subclass is pending afterwards.
int32_t cm_class_pass_one_payment(cmop deal, classp c, double amount, int32_t paywhat);

// Pays back the ALLOCATION shortfalls of the subtree's ground classes (and of classes whose
// subclasses are dummies) into their principal allocations, each up to its room (balance less
// allocation), and clears the shortfalls of the classes that pay them back.
void payback_allocshort_tree(cmop deal, classp c);

// True when the class hands its payments to dummy subclasses (its first subclass is one).
bool passes_to_dummies(const cmo_class *c);
