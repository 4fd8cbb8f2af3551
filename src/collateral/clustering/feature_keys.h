// The loan-attribute and prepayment-penalty parts of the clustering of a deal's pools
// (collateral/clustering/cluster_pools.h): which such pools can be clustered, and their keys.
//
// A pool stays out of clustering when its loan is still drawing while the settings keep drawing
// loans apart (cluster_draw 2), when its loan has balloon extensions, when it is split into
// promissory notes (PNOTE records, with or without a tranche association), or when it has a
// penalty record while the settings keep those apart (cluster_prepaypenalty 2; the
// altered-collateral altc_include_prepaypenalty 2 lets them in).
//
// Keys: the pay day (cm_cluster_pay_dd_ID) when some loan gives one, the penalty schedule
// (ym_clusterid) and, when the deal has drawing loans and the settings do not keep them apart,
// whether the loan still draws (with cluster_draw 1 exactly by its age and the end of its draw
// period). Without penalty detail and cluster details, a penalty that has run out by the pool's
// age is dropped from the pool first.
//
// Not built yet, each stopping the pool with "cm_cluster_pools of <what> for deal <name> is not
// supported yet": loan attributes the representative would not carry (cash days, TBA marks,
// cross-links, a non-GNMA actual factor, loan-status balance factors, the balloon before
// extension, first accrual days); penalty formulas.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

// What of the pool's loan attributes or penalty record the clustering cannot key or carry yet,
// or NULL.
const char *cm_cluster_feature_unbuilt(const pool *pip);
// False when the settings keep the pool's drawing loan, balloon extensions or penalty out of
// clustering, and for a loan split into notes.
bool cm_cluster_feature_clusterable(const cmo *deal, const pool *pip);
// Drops the penalty records that have run out by their pool's age, when neither penalty detail
// nor cluster details are asked for.
void cm_cluster_drop_expired_ym(cmop deal, const std::vector<pool *> &pools);

// True when the deal has drawing loans and the settings key them.
bool cm_cluster_keys_draws(const cmo *deal);
// The draw key: with cluster_draw 1 the age plus 4096 x the end of the draw period while the
// loan draws, else 0; otherwise 1 while it draws.
int32_t cm_cluster_draw_key(const cmo *deal, const pool *pip);
// True when some of the pools' loan attributes give a pay day.
bool cm_cluster_keys_paydays(const std::vector<pool *> &pools);
// The pay-day key: bit 1 when the loan's pay day (1 without one) comes after the deal's
// COLLAT_DETERMINATION_DAY, so that loans paid after the determination date stay apart from
// those paid by it.
int32_t cm_cluster_pay_dd_ID(const cmo *deal, const pool *pip);
// True when the penalty key applies: the deal has penalties and the settings do not keep them
// apart.
bool cm_cluster_keys_penalties(const cmo *deal);
