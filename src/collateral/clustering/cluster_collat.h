// The clustering driver that every opened deal passes through once its collateral is parsed or
// changed: by cluster mode it clusters the deal's pools or leaves them, and it always ends with
// the start remaining terms and the run-start group information.
//
// Cluster modes: negative, no clustering (only the run-start steps); 0, 1, 4 and 5, no
// clustering now; 2, the deal's settings as they stand; 3 and 7, one cluster per exact gross
// rate, remaining term, age and net rate (recorded as 3); 6, optimal clustering of plain
// collateral (recorded as 2). Any other mode is "CM_CLUSTER_COLLAT: bad cluster_mode", a check of
// grade 1.
//
// The steps that later work builds raise "... is not supported yet" where a deal reaches them:
// the loan-data clustering flags, the cluster callbacks' handle refresh until the interface
// layer installs its fill (collateral/clustering/cluster_handle_fill.h) and the plain
// collateral test. The face rescaling of a deal whose rules are built from a
// typical set is not made: the parser does not record that kind of deal yet.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The modes of the driver.
enum : int32_t {
  CM_CLUSTER_MODE_NONE = -1,
  CM_CLUSTER_MODE_AS_SET = 2,
  CM_CLUSTER_MODE_EXACT = 3,
  CM_CLUSTER_MODE_OPTIMAL = 6,
  CM_CLUSTER_MODE_EXACT_TOO = 7, // read from an update file as pre-computed averages
};

extern const char CM_MSG_BAD_CLUSTER_MODE[]; // "CM_CLUSTER_COLLAT: bad cluster_mode"

// Clusters the deal's collateral by `mode`; with `make_wavg` set it first builds the
// weighted-average pools of the deal and its groups.
void cm_cluster_collat(cmop deal, int32_t mode, int32_t make_wavg);
