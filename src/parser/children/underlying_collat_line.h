// A collateral line that names a tranche of another deal (a C line, or a mega pool converted to
// one): the line becomes a reference to that child deal, parsed after the deal's own files and
// linked to the pool then, or a placeholder pool whose child is never parsed. The deal clock of
// such a re-REMIC deal is also checked against USE_CHILD_FIRSTPAY_DATE here.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_REREMIC_NEEDS_FIRSTPAY[]; // "Re-remic deal %.200s with ... requires ..."

// What the line becomes: its child parsed, a placeholder (the child skipped), or a placeholder
// of a deal that parses itself only.
enum cm_underlying_mode : int32_t {
  CM_UNDERLYING_PARSE = 0,
  CM_UNDERLYING_SKIP = 1,
  CM_UNDERLYING_TOPDEAL_ONLY = 2,
};

// Decides what the finished pool record of such a line becomes and makes it so. `link_now` is 1
// for a line made by the mega conversion (the reference is added with the link-now kind), 0 for
// a line of the collateral parser.
void process_underlying_cmo(cmop deal, pool *pip, int32_t link_now);

// The mode for the line, with a "CFMAX 0." line of an imported deal cleared of its CFMAX first.
cm_underlying_mode cm_underlying_cmo_mode(cmop deal, pool *pip);

// 1 when one of the deal's DEFINE IMPORT records imports from exactly that deal name, else 0.
int32_t cm_is_import_dealname(const cmo *deal, const char *name);
