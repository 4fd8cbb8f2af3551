// Group updates after a collateral change: a trade in the middle of a period (a purchase, a
// sale, a re-collateralisation) changes pool records at once, while the groups already hold the
// period's aggregated cash flows. The collateral change record carries the change into the
// current collateral period of the pool's group, its subset groups and every ancestor group, so
// that the rules that run later in the period see the new balance and the cash spent or taken.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct pool;

// A collateral change, cleared before it is filled.
struct cmo_collat_change {
  double chg_cash = 0.0;     // principal cash: > 0 paid out (a purchase), < 0 taken in (a sale)
  double chg_int = 0.0;      // interest cash taken in with the trade (accrued interest sold)
  double chg_bal = 0.0;      // change of the collateral balance
  double chg_gain = 0.0;     // balance change minus cash of a sale
  double chg_setaside = 0.0; // purchase cash set aside (> 0) or spent from the set-aside (< 0)
  double chg_hold = 0.0;     // cash held back for later
  double chg_dflt = 0.0;     // part of chg_bal that is defaulted balance
  double chg_price = 0.0;    // cash per unit of balance change
  int32_t chg_poolseq = 0;   // 1-based position of the pool in the deal's pool list
  int32_t chg_keep_subsets = 0; // non-zero: the pool's subset memberships stay as they are
};


// Applies the change to group `groupno` (its principal category `category`, a code of
// coll_p_list) and, recursively, to its ancestors; `pip` is the traded pool or NULL.
void cm_update_groups_after_recollat(cmop deal, int32_t category, int32_t groupno, pool *pip,
                                     const cmo_collat_change &chg);
// Applies the change to one group and, when it is the pool's own group, to the pool's subset
// groups; without a pool, to the group's subset groups in proportion.
void cm_update_one_group_after_recollat(cmop deal, pool *pip, int32_t category, group *g,
                                        const cmo_collat_change &chg);
