// The loan-data fields of a POOLPIPE record ("@LDI", "@LD_" and "@LDX_" fields) turned into
// loan-data items, and the per-item adjustment the raw-record conversion hands that reader.
#pragma once

#include <cstdint>

#include "datapipe/datapipe.h"
#include "deal/items/loan_data_values.h"
#include "pooldata/masterlist/master_pool_list.h"
#include "pooldata/pipe/raw_pool_info.h"

// Bit of an item's `ld_flags`: the value came from override file 3 or 4 of a request whose first
// data file is not a deal file.
constexpr uint8_t MPL_LD_FROM_OVERRIDE = 64;
// Longest item name, after "@LD_" and the "@LDI" suffix.
constexpr size_t MPL_LD_MAX_NAME = 44;

// Called after a numeric value is stored: (connection, first item of the list, the item).
using mpl_ldp_callback = void (*)(mpl *m, cmo_loandata_item *items, cmo_loandata_item *item);

// Converts the records from `first` on (values in the datapipe's field order) into items of the
// list at *head: "@LD_name" values (named "name_i" under an "@LDI" value i), "@LDX_name"
// instructions (OVER_ALL, KEEP_LATEST, REMOVE, REMOVE_ASOF). Texts are set through the
// requesting deal's handle. 0, or 1 with the ERROR line alone in `mpl_msg`; items stored before
// the failing field stay.
int32_t pool_dpp_to_ldp(mpl *m, dpp dp, const rpi_loandata *first, cmo_loandata_item **head,
                        mpl_ldp_callback callback);

// The per-item adjustment of the loan data of a forward-settled request: for request kinds 39,
// 40 and 44 with a loan-data lag, remaining terms and ages move by the months to the forward
// month and balances follow the forward factor.
void data_adjustment_callback_fcn(mpl *m, cmo_loandata_item *items, cmo_loandata_item *item);
void forward_settle_scale_one_loandata(mpl *m, cmo_loandata_item *items, cmo_loandata_item *item,
                                       int32_t months);
// A balance item scaled to the forward factor, or, in a month the pool was paid off, rebuilt from
// its percentage item (or a percentage item from its balance item): 1 when the item changed.
int32_t process_bal_fields(mpl *m, cmo_loandata_item *items, cmo_loandata_item *item,
                           int32_t months);
