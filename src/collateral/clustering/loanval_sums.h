// The loan-value define-variable part of a pool cluster: the values the members keep for the
// deal's STATIC LOANVAL variables and, at the first collateral period, for its COLLAT LOANVAL
// variables (deal/items/loanval_store.h), summed by each variable's CLUSTER method and stored
// for the representative.
//
// SUM adds the values, WAVG adds them times the balance weight w, SEPARATE keeps the last
// member's value. The representative gets every variable whose sum is not 0: the sum for SUM
// and SEPARATE, the sum over its balance for WAVG.
#pragma once

#include "collateral/clustering/pool_accumulator.h"

// Adds the member's loan values (nothing for a member that keeps none).
void cm_cluster_accum_loanvals(cmop deal, const pool *pip, double w, pclp acc);
// Stores the summed values for the representative with its balance Wb.
void cm_cluster_waccum_loanvals(cmop deal, const pcl *acc, double Wb, pool *rep);
