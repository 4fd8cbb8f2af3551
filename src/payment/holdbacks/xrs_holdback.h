// Account holdbacks on pass-thru (XRS) bands. A leaf group's band that has no group of its own
// holds its share of the leaf group's principal holdback in an XRS_HOLDBACK group of the band:
// it shares the leaf group's schedule, withholds the leaf group's ratio of the band's principal
// and books, releases and writes off on the band's own principal items. An XRS group declared
// over a band moves that source band along with its own accounts (holdback_accounts.h).
#pragma once

#include <cstdint>

#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "payment/holdbacks/holdback_tree.h"

// Runs `step(leaf, bandno)` for each band (numbered from 1) without a group of its own of every
// leaf group of pseudo-group type NONE, in group and band order.
template <typename Step> void cm_each_xrs_holdback_band(cmop deal, Step step) {
  cm_each_holdback_group(deal, [&](group *g) {
    if (g->gp_kind != CMO_GROUP_ORDINARY || !cm_group_is_ground(g)) return;
    for (int32_t b = 0; b < cm_group_nbands(g); ++b)
      if (g->gp_vxrs[b] && g->gp_vxrs[b]->xrs_subgroupno < 1) step(g, b + 1);
  });
}

// The band's XRS_HOLDBACK group, made once with the leaf group as its member and the band's
// number and rate.
cm_xrs_holdback &cm_setup_xrs_holdback_group(cmop deal, cm_holdback_slots &slots,
                                             const group *leaf, int32_t bandno);

// The set-up of a kind for every band: each XRS_HOLDBACK group gets a record, which takes the
// leaf group's schedule when the leaf group carries one (fresh schedule vectors of its own).
void cm_setup_xrs_holdback_groups(cmop deal, cm_holdback_slots &slots, int32_t kind);

// The XRS_HOLDBACK group's account: for principal the PRINC_TOT of the source band in the
// current collateral period; other kinds have none.
double cm_get_xrs_holdback_acct_amt(cmop deal, int32_t kind, const cm_xrs_holdback &x);

// Adds `amount` to the PRINC_TOT and PREPAID items of band `bandno` (from 1) of group `groupno`
// in collateral period p, and `loss` to its LIQUIDATED and NET_LOSS items.
void cm_addto_xrs_band_acct(cmop deal, int32_t groupno, int32_t bandno, int32_t p, double amount,
                            double loss);

// The period's holdback of every XRS_HOLDBACK group with a schedule: its own release first, then
// the leaf group's ratio of the band's account.
void cm_calc_xrs_holdbacks(cmop deal, cm_holdback_slots &slots, int32_t kind);
// Books every XRS_HOLDBACK group's new holdback on its band.
void cm_process_new_xrs_holdbacks(cmop deal, cm_holdback_slots &slots, int32_t kind);
// The release step (with `empty_all` everything still scheduled) of every XRS_HOLDBACK group.
void cm_process_release_xrs_holdbacks(cmop deal, cm_holdback_slots &slots, int32_t kind,
                                      bool empty_all);
