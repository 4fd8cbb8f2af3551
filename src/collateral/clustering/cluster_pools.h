// The clustering of a deal's pools: every clusterable pool starts in one cluster, and the
// clusters are refined one key at a time (each cluster sorted by the key and split where the
// values differ, or into at most a given number of clusters, or at given break points; keys
// never merge clusters). Each final cluster becomes one representative pool
// (collateral/clustering/cluster_build.h); the representatives replace the clusterable pools,
// and the pools that cannot be clustered follow them unchanged, in their order.
//
// Keys, in order: the group with its subset groups (when the deal has several groups,
// collateral/clustering/group_key.h), paid-down pools apart, category,
// agency, cash-flow type (27, 28 and 29 as 45; the settings' cash-flow-type callback's key
// instead when there is one), the prefunding kind, the texts of the loan-data
// items required for clustering (collateral/clustering/loandata_sums.h), the pay day
// (collateral/clustering/feature_keys.h), the ARM steps
// (collateral/clustering/arm_keys.h), the amortisation type and
// the interest-only months of type 2, category 11, the principal and interest percentages (with
// the percentage detail), the gross rate (by count or break points), the remaining term (by count,
// by break points given from the top, or by a width), the loan age clamped for averaging, the net
// rate, the default gross-rate bands, the months to the balloon, in a deal with a negative
// factor the factor's sign, and the penalty formulas, schedules and draw periods
// (collateral/clustering/feature_keys.h); finally the pools' list order within each cluster.
// Between the amortisation and the rate keys: the constant-payment NO_NEGAM mark and the
// SCHEDULE AMORT length, the values of the LOANVAL variables declared CLUSTER SEPARATE, the
// servicing records (collateral/clustering/servicing_keys.h), the first ARM step's step-up
// mark and the reverse mortgages. When a clusterable pool is a swap asset, the new list is put
// in swap order afterwards (collateral/clustering/swap_asset_order.h).
//
// A pool is clusterable unless it stands for a child deal, has negative interest-only months,
// amortisation type 13 or category 13, its servicing record keeps it apart, or the settings
// keep its draw period, balloon extensions or penalty apart. The servicing features and loan
// attributes named in servicing_keys.h and feature_keys.h are not built yet: such a pool stops the clustering with "cm_cluster_pools of
// <what> for deal <name> is not supported yet" and, when that error comes back, stays as it is.
#pragma once

#include "deal/record/deal.h"

extern const char CM_MSG_CLUSTER_OVERFLOW[]; // "CM_CLUSTER_POOLS:  integer ovfl (too many pools)"

void cm_cluster_pools(cmop deal);
// The pool's age for averaging, clamped from above at the deal's altc_wala_avg_clamp (30 when
// it is not set, or without a deal).
int32_t cm_clamp_loan_age(const cmo *deal, const pool *pip);
