// The servicing-record part of the clustering of a deal's pools
// (collateral/clustering/cluster_pools.h): which pools with a servicing record can be clustered,
// and their keys.
//
// A pool stays out of clustering when its record links it to related pools (a first link is
// allowed for a term loan), or carries one of the marks that keep a loan apart: a recomputed
// scheduled cash flow, CLUSTER_INDEPENDENT, payment frequencies or conventions that change by
// stage, or an averaged record.
//
// Keys: whether the pool has a record that a servicing keyword set (a record made only by the
// seasoning counts as none); in a deal whose lines scale their flows (FOR_REF_ONLY, SHORT,
// CURRENCY), the line's position and its swap currency; the text of each formula slot that some pool fills (blanks
// loosened, so that formulas written alike share a key), its NON_PERFORMING value, and, for
// amortisation type 11 (CONSTANT_PMT), whether its amortisation record says NO_NEGAM (-1 for
// other pools); with SCHEDULE AMORT vectors, their length.
//
// When some pool pays less often than monthly: the payments per year and the payment phase,
// where in the deal's pay-rule interval d the loan's next payment falls: (months from the
// deal's first pay period to its update, mod d, + the months to the loan's next payment) /
// gcd(loan interval, d), so that loans paying in the same deal interval stay together; -1 for
// loans paying monthly.
//
// In a deal with reverse mortgages: whether the loan is one, its type, its SCHED_PMT_TERM, its
// maximum claim over its balance (to 0.1; 999 without a balance) and its remaining years.
//
// Not built yet, each stopping the pool with "cm_cluster_pools of pools with <what> for deal
// <name> is not supported yet": the servicing features whose sums or keys do not exist yet
// (cm_cluster_serv_unbuilt names each; a student loan's are named by
// collateral/clustering/student_loan_sums.h).
#pragma once

#include <cstdint>
#include <vector>

#include "collateral/clustering/cluster_strids.h"
#include "deal/record/deal.h"

// What of the pool's servicing record the clustering cannot key or carry yet, or NULL.
const char *cm_cluster_serv_unbuilt(const pool *pip);
// False when the pool's servicing record keeps it out of clustering.
bool cm_cluster_serv_clusterable(const pool *pip);

int32_t cm_cluster_serv_presence_key(const pool *pip);
// True when some of the pools' servicing records fill the formula slot.
bool cm_cluster_serv_formula_filled(const std::vector<pool *> &pools, exprp cmpiserv::*slot);
// The loose string id of the pool's formula in the slot; 0 without a record or a formula.
int32_t cm_cluster_serv_formula_key(cmop deal, cluster_strid &ids, const pool *pip,
                                    exprp cmpiserv::*slot);
int32_t cm_cluster_serv_nonperforming_key(const pool *pip);
// The line's position (0 ordinary, 1 FOR_REF_ONLY, 2 SHORT) and its swap currency; 0 without a
// record.
int32_t cm_cluster_contrib_kind_key(const pool *pip);
int32_t cm_cluster_contrib_currency_key(const pool *pip);
// The pool's servicing record pays less often than monthly: payments per year above 0, not 12.
bool cm_cluster_pays_less_than_monthly(const pool *pip);
// Months between the pool's payments: 12 / payments per year (at least 1); 1 for a monthly pool.
int32_t cm_cluster_pay_interval(const pool *pip);
// Months to the pool's next payment: the record's NEXT_PAYDATE months when given, else for a
// pool paying less often than monthly its remaining term (with its prefunding months) taken
// over its interval, 0 read as the interval; 0 for a monthly pool without one.
int32_t cm_cluster_months_to_pay(const pool *pip);
// True when some of the pools pays less often than monthly.
bool cm_cluster_keys_pay_phase(const std::vector<pool *> &pools);
// Payments per year; 12 without a record or a count.
int32_t cm_cluster_pmts_per_year_key(const pool *pip);
int32_t cm_cluster_pay_phase_key(cmop deal, const pool *pip);
int32_t cm_cluster_constant_pmt_key(const pool *pip);
int32_t cm_cluster_amort_sched_key(const pool *pip);
// The pool's reverse-mortgage record, or NULL.
const pirml *cm_cluster_rml_of(const pool *pip);
// The maximum claim over the balance; 999 when the balance is not positive, 0 without a record.
double cm_cluster_rml_claim_ratio_key(const pool *pip);
