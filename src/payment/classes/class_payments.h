// Class payments and the distribution of class accounts: paying one class one amount of one
// pay-what kind (the cash lands in the class's account and, by PROPAGATE_PAYMENT, is queued for
// pass-down), and distributing a class's account to its member blocks or subclasses by its
// DISTRIB_CLASS mode, recursively over a whole tree at the end of the rules.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// The messages (texts and formats).
extern const char CMO_MSG_PAY_CLASS_BAD_PAYWHAT[]; // "PAY_ONE_CLASS: bad pay_what"
extern const char CMO_MSG_MISSING_ROOT_CLASS[];    // "Missing root class. Bad class tree."
extern const char CMO_MSG_DISTR_BLOCKS_ROOTLIST[]; // "DISTR_TO_BLOCKS: classpay (%s) is ROOT_LIST"
extern const char CMO_MSG_DISTR_BLOCKS_UNKNOWN[];  // "DISTR_TO_BLOCKS: classpay (%s) is UNKNOWN"
extern const char CMO_MSG_DISTR_BLOCKS_BAD[];      // "DISTR_TO_BLOCKS: classpay (%s) is bad value"
extern const char CMO_MSG_NOT_ROOT_CLASS[];        // "class (%s) not the root class!"
extern const char CMO_MSG_DISTR_CLASSES_UNKNOWN[]; // "DISTR_TO_CLASSES: class (%s) CLASSPAY_UNKNOWN"
extern const char CMO_MSG_DISTR_CLASSES_BAD[];     // "DISTR_TO_CLASSES: class (%s) bad key"
extern const char CMO_MSG_COLLECTION_CASH[];  // "CASH in collection account != sum from ..."
extern const char CMO_MSG_NEGAM_LEFT[];       // "Deal %.200s class %s has $%.2f of NEGAM left ..."

// At the start of a period's rules: no class has received interest or principal, nor accreted
// anything, in the period yet.
void cm_clear_class_receipts(cmop deal);

// The rule trace of an amount paid into a class's account, and what it was paid as.
void cm_trace_class_paid(cmop deal, double paid, const cmo_class *c, const char *as);
// The rule trace of an amount of at least 0.01 taken out of a class's account (its new account
// shown).
void cm_trace_class_deducted(cmop deal, double amount, const cmo_class *c);

// Pays the class up to what it expects of the kind, out of the current FROM sources, and
// returns what is left of `amount` (0 when the amount is below 0.00005). ENTIRETY pays
// INTEREST, INTSHORT, PRINCIPAL, INTSHORT_LOSS and PRINCSHORT_LOSS in turn, WDBAL_ENTIRETY
// WDBALINT, WDBALINT_SHORT and PRINCSHORT_LOSS. `clause` (NULL outside a rule) gets the amount
// paid into its variable.
double pay_one_class(cmop deal, const prp *clause, classp c, double amount, int32_t paywhat);

// Pays the block min(fraction x what it expects of the kind, what the source has left).
void distr_to_one_block(cmop deal, classp c, blkp b, int32_t paywhat, double fraction);
// Pays the class's member blocks that are in the deal pro rata to what they expect.
void distr_prorata_to_blocks(cmop deal, classp c, int32_t paywhat);
// Distributes a ground class's account to its blocks by its DISTRIB_CLASS mode.
void distr_to_blocks(cmop deal, classp c);
// Pays the subclass min(fraction x what it expects of the kind, what the source has left).
void distr_to_one_subclass(cmop deal, classp c, classp sub, int32_t paywhat, double fraction);
// Pays the subclasses pro rata to what they expect of the kind.
void distr_prorata_to_subclasses(cmop deal, classp c, int32_t paywhat);
// Distributes a class's account to its subclasses by its DISTRIB_CLASS mode; the ROOTLIST root
// hands each subclass the cash of its collateral group.
void distr_to_classes(cmop deal, classp c);
// Distributes the class's NEGAM and account down its subtree, recursively. With `final` (the end
// of the default section) only ground classes pay their blocks.
void distr_class_account(cmop deal, classp c, int32_t final);
