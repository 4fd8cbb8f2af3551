// The LOAN_ATTR list of a collateral line: loan-attribute codes with their values, grouped after
// the keyword and ended by the end of the record, by ";" or by "XEND" (both consumed):
//   LOAN_ATTR PT <value> OC <value> ... [; | XEND]
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_BAD_LOANATTR[]; // "For deal %.200s loan %s  Bad LOANATTR keyword."

// The loan-attribute codes ("PT" ... "YM"), NULL-terminated.
extern const char *const loanattr_list[];

// Reads the list (the keyword consumed) into the pool's loan attributes. With the settings'
// descriptive items ignored and no formula of the deal reading loan attributes, the pairs are
// skipped unread.
void cm_pars_loanattr_list(cmop deal, pool *pip);

// A loan-attribute code at the cursor: its value into the pool's loan attributes, 1; any other
// word: 0 with the cursor unchanged.
int cm_pars_maybe_loanattrp(cmop deal, pool *pip);
