// The EXCESS record: how a group's excess interest is figured.
//   EXCESS <method> [WT_BY_CURBAL] <value> [GROUP <group>]
// <method> is one of the excess-interest methods below (an entry that begins the word matches);
// without a group the record sets group 0.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The excess-interest methods, index = code, NULL-terminated.
extern const char *const cmo_excess_methods[];
// The collateral value the cash-flow run keeps for EXCESS (cmo_coll_value_flags).
constexpr uint32_t CMO_COLL_VALUE_EXCESS = 0x10;

int cm_pars_excessint(cmop deal, int32_t rectype);
