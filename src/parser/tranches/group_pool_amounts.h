// A pool's amounts added into its collateral group and into the subset groups it belongs to
// while the deal's balances are computed. Subset membership may change with a group's
// exclusion formula; XRS strip groups take the pool's share of their band.
#pragma once

#include "deal/record/deal.h"

struct group;
struct pool;
struct pi_subset_list;

// Adds the pool's amounts into the two accumulator cells (N - 1 and N, N the deal's vector
// size) of its group's balance vector and of each subset group its list marks it in: the first
// amount into cell N, and into cell N - 1 the first amount for a deal-file record, else the
// second. With participation weighting both are scaled by the pool's sign and fraction.
void cm_coll_groupno_updates0(cmop deal, pool *pip, double first, double second);

// The collateral balances of the groups, in the two accumulator cells of each group's balance
// vector: both cells cleared, every pool's original balance (pi_origbal) and current balance
// (origbal times factor) added with cm_coll_groupno_updates0 (so cell N holds the original
// balances and cell N - 1 the current ones, the original in a deal file), then each cell carried
// up the group tree by the standard refresh. No Part says which two amounts a pool gives; these
// are the two balances a pool record holds.
void cm_calc_collat_tr_bals(cmop deal);
