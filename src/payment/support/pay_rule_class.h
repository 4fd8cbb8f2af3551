// Which class a payment rule's payments come from when the rule names no source, and the climb
// from a dummy class to the class that really holds a class payment.
#pragma once

#include "deal/items/classes.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// The source class of a rule block from its first PAY record, or NULL: DECREMENT and INCREMENT
// have none; a rule paying writedowns, writeups, interest losses or a notional balance pays
// from the root class; a CLASS pay record from the parent of the class it names (a bad class
// number goes to the class error reporter); CREDIT_ENHANCEMENT, SELL_COLLAT and RECOLLAT
// NEGATIVE have none; any other record from its block arguments (deduce_class_from_rule_args).
classp cm_deduce_class_from_pay_rule(cmop deal, const payrule *rule);

// The class of the first argument, over the record's segments in order, that is a block number
// with a class; DECREMENT and INCREMENT give NULL. Without one the fatal rule error
// "Can't deduce source CLASS for pay rule. ..." at the record's first argument (NULL when the
// error comes back).
classp deduce_class_from_rule_args(cmop deal, const prp *pay);

// The class that holds a payment landing on class c: from a dummy class with a parent, up the
// tree to the first class that stops the climb (a class named by a payment rule; for a deal
// paid down before 20030908, a class holding cash or not a number). While climbing with a rule
// record given, a dummy class named by a rule in a deal not paid down by an update file is the
// level-1 check "Payrules at CDI line %d require explicit \"from: CLASS\" rule". NULL for NULL.
classp cm_go_up_if_dummy(cmop deal, classp c, const prp *rule);

// The default FROM class of a rule block: the deduced source class moved up from a dummy class
// with the block's PAY rules; NULL when none can be deduced.
classp cm_default_from_class(cmop deal, const payrule *block);
