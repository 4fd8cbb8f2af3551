// The loan-data items a pool request gathers (`mpl_ldp`, and the loan-data lists of pool and
// property records): look-up and removal by name, release, and the text value set through the
// requesting deal's handle.
//
// Items and their names are allocated through the allocation context of the deal they are made
// for (the C heap for none), since the engine moves the list into that deal's pool record and
// the deal releases it there.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/items/loan_data_values.h"
#include "deal/record/deal.h"
#include "pooldata/masterlist/master_pool_list.h"

// The deal the connection's items are made for: the one of the requesting handle, or null.
cmop mpl_ldp_deal(const mpl *m);

// The first item of that name in the list at *head (exact comparison); without one, a new
// zero-filled item carrying a copy of the name appended at the end when `create` is set, else
// null.
cmo_loandata_item *pool_name_to_ldp(cmop deal, cmo_loandata_item **head, const char *name,
                                    int32_t create);
// Unlinks and frees the first item of that name: 0, or 1 when there is none.
int32_t pool_name_remove_ldp(cmop deal, cmo_loandata_item **head, const char *name);

// Releases one item (its text stays in the string table) and nulls the reference.
void pool_free_ldp_item(cmop deal, cmo_loandata_item **ref);
// Releases every item in list order and nulls the head.
void pool_free_ldp_list(cmop deal, cmo_loandata_item **head);

// Makes `text` the item's current value through the handle's loan-data interface (the text
// interned in the deal's string table, the numeric mark, as-of mark and old text cleared).
// Nothing happens without a handle.
void pool_ldp_set_strval(OCMO *handle, cmo_loandata_item **ref, const char *text);
