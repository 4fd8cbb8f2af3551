// Identifiers of one pool record: its CUSIP, and the unique identifier text that keys a pool
// across the deal tree (the pool-id requests, the interface layer's pool lookup by identifier).
#pragma once

#include <cstdint>
#include <string>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The pool's CUSIP, or NULL: a re-REMIC pool's child tranche CUSIP (not empty, not
// "XXXXXXXXX"); else the nine characters after "@" behind a six-character pool number; else the
// text of the pool's "CUSIP" loan-data item when not empty. The text lies in those records.
const char *cm_get_pip_cusip(cmop deal, const pool *pip);

// The pool's unique identifier: form 1 (`with_cusip`) prefers the CUSIP of a re-REMIC pool and
// the identifier with CUSIP that the loan-data parser kept; form 0 the plain one. A note pool
// takes its main pool's identifier. Without a kept identifier: "RE<pool>-<tranche>" for a
// re-REMIC pool, "LN<deal>-<pool>" for a named loan, "LI<deal>-<position>" for a loan whose
// number is all digits and 0.
std::string cm_gen_unique_pip_id(cmop deal, const pool *pip, int32_t with_cusip);
