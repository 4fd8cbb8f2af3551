// The accounts that holdbacks draw on and give back to: a collateral group's total interest
// (kind 1) or total principal (kind 2) in the current collateral period, read and changed in
// the group's collateral block; and the period step of a named group built on them: this
// period's release over its subgroup tree, the new holdback, its spreading and its booking.
#pragma once

#include <cstdint>

#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "payment/holdbacks/holdback_tree.h"

// The group's account of the kind. With `honour_skip`, a group whose cash flows are skipped
// (state 2) has none and a partly skipped one (state 3) has the sum of its subgroups' (a subset
// group then has none). Kind 0 (TOTAL) reads 0.
double cm_get_acct_amt(cmop deal, int32_t kind, const group *g, int honour_skip);

// Adds `amount` to the group's account of the kind in collateral period p (interest or
// principal, and the cash flow), and for principal `loss` to the default-amount and
// principal-loss vectors where the block has them. With `band`, an XRS group's principal
// movement also reaches the band it strips (its PRINC_TOT and PREPAID, the loss its LIQUIDATED
// and NET_LOSS). Kind 0 changes nothing.
void cm_addto_acct_amt(cmop deal, int32_t kind, group *g, int32_t p, double amount, double loss,
                       int band);

// The release step of g's own record (the scheduled part falling due, or with `empty_all`
// everything still scheduled), applied to its account; returns the release.
double cm_process_release_holdback_group(cmop deal, cm_holdback_slots &slots, group *g,
                                         int32_t kind, bool empty_all);

// The release step over g and its subgroup tree (depth first, not into subset groups), each
// release applied to its group's account; returns g's own release.
double cm_process_release_holdback_group_tree(cmop deal, cm_holdback_slots &slots, group *g,
                                              int32_t kind, bool empty_all);

// The period's holdback of named group g: releases first, then the holdback on the account
// before the release, spread over the subgroup tree by the accounts.
void cm_calc_account_holdback_group(cmop deal, cm_holdback_slots &slots, group *g, int32_t kind);

// Books the group's new holdback into its schedules and takes it from the account.
void cm_process_new_holdback_one_group(cmop deal, cm_holdback_slots &slots, group *g,
                                       int32_t kind);
