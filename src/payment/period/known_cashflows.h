// The known periods of a run and the split of a tranche period record into its two halves.
//
// A run starts at the deal's settlement, but its results also cover the periods whose tranche
// cash flows the deal's update history already holds. cm_init_known_cfs walks those periods
// from the oldest history month, builds each tranche's period record from its history (the
// balances kept at each update and the payments the updates reported) and posts it to the
// tranche cash-flow store. cm_cpy_action_cfs splits a period record (the store's 108 fields)
// into action fields, the amounts of the period, and state fields, which carry over from period
// to period, by the tranche's kind.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_KNOWN_NO_FORMATS[];    // "CM_INIT_KNOWN_TR_CFS_PER: No DSKIOFMT ..."
extern const char CMO_MSG_KNOWN_ILLEGAL_CURPER[]; // "CM_INIT_KNOWN_TR_CFS_PER: Illegal CURPER"

// The amount below which a period flow counts as none, and the balance below which a tranche
// counts as paid down.
constexpr double CMO_FLOW_THRESHOLD = 5e-05;
constexpr double CMO_PAIDDOWN_THRESHOLD = 0.0005;

// Mode 0 copies the action fields of the tranche's kind from src into dst, any other mode the
// state fields; a NULL src clears them. Fields outside the kind's set are left alone; a
// SYMVAR tranche (kind 8) has none.
void cm_cpy_action_cfs(cmop deal, const tranche *t, double *dst, const double *src, int32_t mode);

// Posts every known period of every tranche, the last of them the period before the run's first
// (a tranche without history entries posts its start balances there), and leaves the clock one
// period past the last known period.
void cm_init_known_cfs(cmop deal);

// Posts the deal's working record as the tranche's record of the current period (`index` is the
// period's history index); with zero_action the action fields are cleared first.
void cm_init_known_tr_cfs_per(cmop deal, trp t, int32_t index, int32_t zero_action);
