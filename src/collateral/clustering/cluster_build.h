// Building one representative pool from a run of like pools: the members are added into an
// accumulator and averaged, the representative is named "WA%02d%4.4d" (group number, the
// group's count of representatives so far), its terms are kept within the deal's longest pool
// terms (the first time a clustering has to cap them it leaves its warning text), it gets the
// members' amortisation schedule when the settings ask for one, and the members are kept as its
// member list when the deal keeps cluster details, else released.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deal/record/deal.h"

extern const char CM_MSG_WAVG_TERM_EXCEEDS[]; // "Weighted average remterm (%d) or origterm ..."

// Links a member to the representative's member list, newest first; nothing when either is
// absent.
void cm_cluster_addto_pi_cluster(cmop deal, pool *rep, pool *member);
// Builds the representative of `members` (a run of one cluster, in order) and appends it to the
// list ending at `*tail`. `counters` holds one name counter per group number; `warning` receives
// the first term-limit warning of the clustering.
void cm_build_pool_from_cluster(cmop deal, const std::vector<pool *> &members, pool **&tail,
                                std::vector<int32_t> &counters, std::string &warning);
