// The settings of optimal clustering: the gross rate and remaining term in one band each, the
// net rate and loan age split (in effect exactly), percentages and amortisation schedules kept.
#pragma once

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Counts of optimal clustering for the net rate and the loan age: in effect one cluster per value.
constexpr int32_t CM_OPTIMAL_CLUSTER_COUNT = 9999;

// Fills `c` with the optimal settings. The two break vectors are dropped from the record, not
// freed (the deal's copy shares them with the caller's record); every other field stays.
void cm_setup_optimal_clusterp(cmop deal, OCMOMISC_CLUSTER *c);
