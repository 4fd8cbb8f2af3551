// The positional fields of M, R, T and B collateral lines, between the identifier and the
// trailing keywords, and the reconciliation of terms and ages they give.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_WAC_AS_POOL_TYPE[];   // "For deal %.200s pool %s WAC is not allowed ..."
extern const char CMO_MSG_NEGATIVE_BV_REMTERM[]; // "For deal %.200s loan %s has negative BV remterm %d"
extern const char CMO_MSG_WALA_RAW[];           // "explicit WALA_RAW in form REMTERM:WALA:WALA_RAW ..."
extern const char CMO_MSG_WALA_IN_ORIGTERM[];   // "WALA/AGE used in ORIGTEM formula ..."
extern const char CMO_MSG_ORIGTERM_ZERO[];      // "For deal %.200s  Asset %s Orig.Term = 0  or invalid keyword"

// The default original term of a line that does not give one.
constexpr int32_t CMO_DEFAULT_ORIGTERM = 360;
// Payments a year of a bond line without FREQ.
constexpr int32_t CMO_BOND_DEFAULT_FREQ = 2;

// What the positional part reads and hands back.
struct cm_positional_args {
  pool *pip = nullptr;
  pool *prev_pip = nullptr;  // the snapshot of an update line, or NULL
  int32_t line_kind = 'M';
  int32_t level = 1;         // the line's late-or-twice level
  int with_phase = 0;
  int is_new = 1;
  pool **tailpp = nullptr;
  pool **phasepp = nullptr;
  int32_t *prefund_kind = nullptr;
  // Handed back: the line's WALA and age after their defaults (unset for a CASH pool).
  int32_t line_wala = CMO_PI_UNSET_INT;
  int32_t line_age = CMO_PI_UNSET_INT;
};

// Reads the fields from the agency (the B line's UST 00 [FREQ f]) to the original term; a CASH
// pool stops after its original balance.
void cm_pars_positional_fields(cmop deal, cm_positional_args &a);
