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
// age and has none of the further formulas (PREPAY_LOCKOUT_WHEN, PREPAY_LIMIT BALANCE and
// AMOUNT) is dropped from the pool first.
//
// Penalty formulas key the pools: each further formula, and the source a lock-out formula taken
// from loan data keeps, by its text (these keep a run-out schedule in force, so they count
// whatever the schedule's state); the YM_FORMULA of a running penalty by its text too, unless
// it is one clustering averages (collateral/clustering/clusterable_expr.h): those share one key.
//
// Not built yet, each stopping the pool with "cm_cluster_pools of <what> for deal <name> is not
// supported yet": loan attributes the representative would not carry (cash days, TBA marks,
// cross-links, a non-GNMA actual factor, loan-status balance factors, the balloon before
// extension, first accrual days).
#pragma once

#include <cstdint>
#include <vector>

#include "collateral/clustering/cluster_strids.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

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

// True when the record has one of the further penalty formulas (PREPAY_LOCKOUT_WHEN,
// PREPAY_LIMIT BALANCE, PREPAY_LIMIT AMOUNT), which keep a run-out record in force.
bool cm_ym_has_further_formula(const ymp *y);
// The penalty formulas keyed by their text, in key order: the lock-out formula, the source of
// a lock-out formula taken from loan data, and the two limits.
constexpr int32_t CM_YM_N_TEXT_FORMULAS = 4;
// Formula `which` (0 to CM_YM_N_TEXT_FORMULAS - 1) of the pool's penalty record, also when the
// schedule has run out by the pool's age; NULL without the record or the formula.
exprp cm_cluster_ym_text_formula(const pool *pip, int32_t which);
// True when some pool has formula `which`.
bool cm_cluster_ym_text_formula_occurs(const std::vector<pool *> &pools, int32_t which);
// True when some pool's penalty is still running at its age.
bool cm_cluster_ym_some_running(const std::vector<pool *> &pools);
// True when some pool's penalty record has a YM_FORMULA.
bool cm_cluster_ym_some_formula(const std::vector<pool *> &pools);
// The key of a penalty formula: -(count + 1000) for one clustering averages (unless
// `plain_string`), else the id of its text with blanks loosely compared.
int32_t cm_cluster_ym_formula(cmop deal, cluster_strid &table, exprp formula, int plain_string);
// The YM_FORMULA key of the pool (cm_cluster_ym_formula), 0 without the record or the formula
// or when the penalty has run out.
int32_t cm_cluster_ym_formula_key(cmop deal, cluster_strid &table, const pool *pip);
