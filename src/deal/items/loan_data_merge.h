// Loan-data items that come from outside the pool's own list (another deal's pool, a pool-data
// file) joining the pool's extended list.
#pragma once

#include "deal/items/loan_data.h"

// Copies every item of the list `from` into the pool's extended list, behind its packed block
// when it has one: the values and flags copied, the forecast left behind, the texts interned in
// this deal's string table (the items may belong to another deal or to no deal). The list
// `from` is left as it was.
void cm_merge_loandata_into_ext_list(cmop deal, pool *pip, const cmo_loandata_item *from);
