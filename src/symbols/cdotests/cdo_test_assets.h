// What the CDO tests share: which pools a group's test takes, the loan-data texts they read of a
// pool, the name an asset is listed under, and the path of a reference table.
#pragma once

#include <cstdint>
#include <string>

#include "deal/items/loan_data_values.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// 1 when the pool is left out of group `groupno`'s tests: cash and pseudo lines, TBA loans,
// pools outside the group, original balances below 1, no current balance, reference-only lines
// and, unless `include_np`, non-performing loans. 0 when it is tested.
int32_t skip_asset_for_cdo_test(cmop deal, const pool *pip, int32_t groupno, int include_np);

// The asset's balance in every CDO test: ORIGBAL x FACTOR.
double cm_cdotest_balance(const pool *pip);

// The pool's loan-data item with the name number (-1: looked up by name), or NULL.
const cmo_loandata_item *cm_cdotest_ld(cmop deal, const pool *pip, int32_t number,
                                       const char *name);
// The text of that item: its string, or a number written in its shortest form; false (and
// `text` untouched) when the pool has no such item or it holds NA.
bool cm_cdotest_ld_text(cmop deal, const pool *pip, int32_t number, const char *name,
                        std::string &text);

// The name an asset is listed under in a detail record: the CUSIP kept behind the pool number,
// else the pool's name.
std::string cm_cdotest_asset_name(const pool *pip);

// The path of the reference table `table`.IDL in the deal's reference-table directory.
std::string cm_cdotest_table_path(cmop deal, const char *table);
