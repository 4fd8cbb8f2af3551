// The bond-value collateral switch of a deal tree (ocmo_use_bv_coll): whether runs use the
// deal's bond-value data for its collateral, which of the collateral set-up's two period counts
// is current, and whether the caller's prepayment callback may switch bond-value use during a
// run.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMOI_MSG_BV_NOT_SWITCHABLE[]; // "if ocmo_use_bv_coll() is called within ..."
extern const char CMOI_MSG_BV_SWITCH_MODES[];   // " ocmo_use_bv_coll() called within ... "

// Modes of the switch.
constexpr int32_t CMOI_BV_SWITCHABLE_ON = 2;
constexpr int32_t CMOI_BV_SWITCHABLE_OFF = 3;
constexpr int32_t CMOI_BV_ON = 999;

// Applies `mode` to the deal and, unless the top handle's ocmo_cluster_toplevel_only is set, to
// every child deal of its references, recursively: below 0 off with the life-term count; 0 off
// with the remaining-term count; 999 on; 2 and 3 set and clear the switchable mark; any other
// mode on when the deal has bond-value data (life-term count), its children then receiving the
// mode, or 0 when the deal is off. Inside a run's collateral phase (the top handle at stage 3)
// the deal must have been marked switchable, and modes 2 and 3 are refused.
void cmoi_use_bv_coll(cmop deal, int32_t mode);

// 1 when bond-value collateral is on for the deal.
bool cmoi_bv_coll_on(const cmo *deal);

