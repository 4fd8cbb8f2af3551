// The argument segments of a rule clause, as the clause steps read them.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"

// The first argument of segment i of the clause; NULL for a missing or empty segment.
inline prap *cm_clause_section(const prp *clause, int32_t i) {
  return clause && i >= 0 && i < clause->pr_nsegs && clause->pr_segs ? clause->pr_segs[i] : nullptr;
}
