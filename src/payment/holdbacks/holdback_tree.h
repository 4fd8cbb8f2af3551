// The account holdbacks of a deal's groups: three slots per group (one per account kind), the
// spreading of a named group's schedule down its subgroup tree, the sharing of one schedule by a
// subset group whose members all carry it, and the spreading of a period's holdback over the
// subgroups in proportion to their accounts.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal.h"
#include "payment/holdbacks/account_holdback.h"

// The account kinds a group has slots for.
constexpr int32_t CM_HOLDBACK_KINDS = 3;

using cm_holdback_kinds = std::array<std::unique_ptr<ahbp>, CM_HOLDBACK_KINDS>;

// The holdback group of a leaf group's pass-thru band that has no group of its own
// (XRS_HOLDBACK): a subset group whose one member is the leaf group and whose principal account
// is the band's. It is not in the deal's group list; the holdback steps reach it through the
// band, and it goes with the leaf group's records.
struct cm_xrs_holdback {
  int32_t xrs_source_groupno = 0; // the leaf group
  int32_t xrs_source_bandno = 0;  // the band's position in the leaf group's band list, from 1
  double xrs_source_rate = 0.0;   // the band's pass-thru rate
  cm_holdback_kinds kinds;
};

// The deal's holdback records by group number and account kind (OCMO_ACCOUNT_xxx).
struct cm_holdback_slots {
  std::vector<cm_holdback_kinds> by_group;
  // The XRS_HOLDBACK groups by leaf group number and band number (from 1), made once.
  std::map<std::pair<int32_t, int32_t>, cm_xrs_holdback> xrs_groups;
  int32_t refresh_kind = 0; // the account kind the group-tree refresh steps work on
  // The slot of the group and kind, made (empty) when the table is short.
  std::unique_ptr<ahbp> &slot(int32_t groupno, int32_t kind);
  // The record, or NULL.
  ahbp *at(int32_t groupno, int32_t kind) const;
};

// The deal's holdback table, made empty on first use.
cm_holdback_slots &cm_holdback_slots_of(cmop deal);

// The deal's root group: the ROOT group, else group 0; NULL when the deal has neither.
group *cm_holdback_root_group(cmop deal);

// A subset group (one with a membership expression, whatever its pseudo-group type): its members
// stand in its subgroup list, and no tree walk descends into it.
inline bool cm_holdback_is_subset(const group *g) { return g->gp_formula != nullptr; }

// Runs `step` on every group of the deal list, in number order.
template <typename Step> void cm_each_holdback_group(cmop deal, Step step) {
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (group *g = cm_group_at(deal, no)) step(g);
}

// A group's account of a kind in the current collateral period, read with the honour-skip flag.
using cm_acct_reader = double (*)(cmop deal, const group *g, int32_t kind);

// 1 when group `g` is `top` or lies in the subgroup tree of one of top's subgroups; subset groups
// are not descended into.
int cm_group_in_group_tree(cmop deal, int32_t top, int32_t g);

// Gives every subgroup of g (recursively, depth first; nothing below a subset group) a new record
// of the kind with g's schedule and zero schedule vectors of its own, replacing any old one.
void cm_setup_account_holdback_subgroup_tree(cmop deal, cm_holdback_slots &slots, const group *g,
                                             int32_t kind);

// Subset group g takes the schedule of its first member when every member carries a record
// whose release vector is one and the same; otherwise its record stays as it is. Makes g's
// record when it has none.
void cm_setup_account_holdback_subset_group(cmop deal, cm_holdback_slots &slots, const group *g,
                                            int32_t kind);

// Spreads g's ahb_new over its subgroups by their accounts (converted into g's currency), each
// subgroup then spreading its own share; when the accounts sum to nothing the first subgroup
// takes the whole holdback. A leaf group or a subset group spreads nothing.
void cm_allocate_new_holdback_to_subgroups(cmop deal, cm_holdback_slots &slots, const group *g,
                                           int32_t kind, cm_acct_reader account);
