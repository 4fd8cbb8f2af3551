// The subset groups of a pool cluster: the representative stands in the subset groups of its
// members.
//
// The first member's subset-group list (groups and membership codes) is copied. A member with
// band fractions that lies in the cluster's own group, in a deal with XRS subset groups, adds
// every XRS band or WACIO strip group that takes it (membership as the subset set-up works it
// out; a list made only for this is released again) and that the cluster does not list yet,
// with code 1: the band strips are no part of the group key, so the members may differ in them.
//
// The representative gets a private list of those groups, or, without any, the mark that its
// subset groups are set up and it is in none.
#pragma once

#include "collateral/clustering/pool_accumulator.h"

// Copies the first member's list into the cluster's.
void cm_cluster_first_subsets(const pool *pip, pclp acc);
// Adds the strip groups that take a member with band fractions.
void cm_cluster_accum_xrs_subsets(cmop deal, pool *pip, pclp acc);
// Gives the representative the cluster's subset groups.
void cm_cluster_waccum_subsets(cmop deal, const pcl *acc, pool *rep);
