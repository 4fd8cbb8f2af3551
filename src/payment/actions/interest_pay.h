// AS_INTEREST: a rule pays one block as interest, whatever the pay-what it was written with,
// out of everything its FROM sources hold.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// AS_INTEREST of the block that is the first argument of section 0: the record's pay-what
// becomes INTEREST for good, and the block is paid as interest (pay_one_block_prap) with the
// rule's whole available amount offered. A block marked paid down that has its tranche's
// PAID_DOWN_WHEN formula linked is left alone; so is a record without arguments.
void interest_pay(cmop deal, prp *clause);
