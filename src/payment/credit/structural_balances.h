// The structural balances of a tranche: the balances of its blocks that count for credit
// support, their notional part, their paid-back shortfalls and the balances of its
// NO_SUPPORT_BALANCE blocks.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Slots of the structural balance vector.
enum : int32_t {
  CMO_SB_ORIG = 0,          // original balance of the supported blocks
  CMO_SB_CUR = 1,           // current support balance of the supported blocks
  CMO_SB_NOTIONAL_ORIG = 2, // the NOTIONAL supported blocks, original
  CMO_SB_NOTIONAL_CUR = 3,  // and current
  CMO_SB_SHORTFALL = 4,     // paid-back shortfalls of supported and plain unsupported blocks
  CMO_SB_NOSUPP_ORIG = 5,   // unsupported NO_SUPPORT_BALANCE blocks, original
  CMO_SB_NOSUPP_CUR = 6,    // and current
  CMO_SB_N = 7,
};

// Adds the tranche's structural balances into v[0..6]; the original slots hold 8888888.0 when
// every block of the tranche was created after the settlement date. Returns 0.
int32_t get_tranche_structural_balances(cmop deal, trp t, double v[CMO_SB_N]);
