// The loan-status part of a pool cluster: the members' LOANSTAT rows summed into the
// accumulator and averaged into the representative's loan-status record.
//
// A member without a record counts as one loan of row 0 with its balance weight. With a record,
// each row adds its loan count, and a row with a balance (at least 0.0005) adds b, that balance
// times the member's contribution fraction, and the row's months, number and rate times b; the
// loss amounts are summed. The representative gets a
// record only when some member had a row with a balance: per such row its count and balance,
// and the months, number and rate as b-weighted means (the two integers rounded).
#pragma once

#include "collateral/clustering/pool_accumulator.h"

// Adds the member's loan status with the balance weight w and contribution fraction `frac`.
void cm_cluster_accum_loanstat(const pool *pip, double w, double frac, pclp acc);
// Gives the representative its loan-status record from the sums; nothing when W is 0.
void cm_cluster_waccum_loanstat(cmop deal, const pcl *acc, double W, pool *rep);
