// The first step of the post-parse collateral driver: the asset formulas' share in clustering
// and their balance-order check.
#pragma once

#include "deal/record/deal.h"

// Marks the required loan-data items that clustering keeps apart or averages, then runs the
// balance-order check of the asset formulas.
void cm_process_asset_expr_n_hash_info(cmop deal);
