// Loan-data items that come from outside the pool's own list (another deal's pool, a pool-data
// file) joining the pool's extended list, and a pool's loan data handed over from the deal it was
// parsed in to another deal (a child deal's re-parsed lines taking the place of its own).
#pragma once

#include "deal/items/loan_data.h"

// Copies every item of the list `from` into the pool's extended list, behind its packed block
// when it has one: the values and flags copied, the forecast left behind, the texts interned in
// this deal's string table (the items may belong to another deal or to no deal). The list
// `from` is left as it was.
void cm_merge_loandata_into_ext_list(cmop deal, pool *pip, const cmo_loandata_item *from);

// Registers in `to` every loan-data name of `from` that `to` does not know yet, in `from`'s
// order (new names take `to`'s next numbers).
void cm_propagate_loandata_hash_table(const cmo *from, cmop to);
// Hands the pool's loan data, numbered by `from`'s register and interned in `from`'s string
// table, over to `to`, so that the pool may outlive `from`: the packed block is rebuilt through
// `to`'s buffer by `to`'s name numbers (the values' forecast data move with them), every text of
// the pool's lists (extended list, loan-attribute list, property lists) is replaced by the equal
// text of `to`'s table, and the second attribute list takes `to`'s numbers. The names must be
// known to `to` (cm_propagate_loandata_hash_table first).
void cm_propagate_pi_loandata_hash_info(cmop from, cmop to, pool *pip);
