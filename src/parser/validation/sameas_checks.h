// The check of PAY SAMEAS rules after parsing. A SAMEAS rule pays a one-block tranche of this
// deal what a tranche of a referenced (child) deal pays; its one argument section holds five
// arguments: the own tranche, BY, the child tranche's name, OF, and the child deal's reference.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

struct cmo_dealref;

extern const char CMO_MSG_SAMEAS_SINGLE_BLOCK[]; // "pay:SAMEAS expect single block tranche - %s"
extern const char CMO_MSG_SAMEAS_BAD_TRANCHE[];  // "Bad tranche name in pay rule argument %s"

// The arguments of a SAMEAS rule that carry something; NULL where the rule is shorter.
struct cmo_sameas_args {
  prap *own = nullptr;           // the own tranche (pra_objp), its number (pra_code)
  prap *child_tranche = nullptr; // the child tranche's name; its number once resolved
  cmo_dealref *child_ref = nullptr; // the child deal's reference; NULL when none was recorded
};
cmo_sameas_args cm_sameas_args(const prp *rule);

// The block the rule pays: the own tranche's (first) block, from its link or by its number.
// NULL without an own tranche or block; a bad block number raises the block error.
blkp cm_sameas_paid_block(cmop deal, const cmo_sameas_args &args);

// The own tranche must have exactly one block; when the child deal is parsed, the child
// tranche's name is looked up in it and its number stored in the third argument. Both fail
// fatally with the rule's line; an unparsed child leaves the name unresolved.
void validate_pay_sameas_rules(cmop deal, prp *rule);
