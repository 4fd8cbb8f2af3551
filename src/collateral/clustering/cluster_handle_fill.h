// The refresh of a deal's public handle before clustering calls the settings' cluster user
// callback, so that the callback is handed a handle whose tranche and index information is
// current. The handles belong to the interface layer above the collateral: that layer installs
// its fill function (cmoi_fill_rump_ocmop) here once, and the clustering driver asks for the
// fill of kind 2 (the tranche information with the index information arrays). Until a fill is
// installed, the refresh stops with "cmoi_fill_rump_ocmop for deal <name> is not supported yet"
// rather than hand the callback a stale handle.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The fill kind that refreshes a handle's tranche and index information.
constexpr int32_t CM_CLUSTER_HANDLE_FILL_KIND = 2;

using cm_cluster_handle_fill_fn = void (*)(cmop deal, int32_t kind);

// Installs the interface layer's fill function (NULL removes it).
void cm_set_cluster_handle_fill(cm_cluster_handle_fill_fn fill);
// Refreshes the deal's public handle with the installed fill.
void cm_cluster_fill_handle(cmop deal);
