// The whole-run form of a re-securitised pool paid period by period: in a full run converted to
// payment by payment, and in any run whose top handle supplies override asset cash flows, the
// pool's flows of the whole run are filled once, in its first period, by the top handle's
// override-asset function or the child's standard flows, and each later period reads its cells
// from them.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct pool;

// Whether a re-securitised pool backed by `child` (NULL none) takes the whole-run form: an
// override asset without a child deal always does, as its flows are those of the whole run; a
// child-backed pool does in a full run converted to payment by payment, and when the top
// handle supplies override asset cash flows, which are the flows of the whole run (the host's
// own, or the child's standard flows of a whole run when it asks for them).
bool cm_reremic_full_run(cmop deal, cmop child);

// Fills the pool's whole-run flows into its engine record (its block, the host's pay dates when
// it gave them, and the last period they cover): the host's function first when the top handle
// has one, the standard flows of the child deal (or of the override asset without one) when
// there is none or it asks for them. An override asset without a child deal then stands at the
// flows' balance after its payments before the deal's cutoff (its notional when `io`), and the
// CPS swap assets referencing it follow its face and factor; a swap asset of a type no swap
// has raises "Internal error: - unknown swap type ". The periods paid before the cutoff that the
// pool's servicing record counts are dropped from the flows, as the whole run drops them. The
// set-up and the host's call are those of the whole run (cm_fill_override_flows).
void cm_fill_reremic_full_run(cmop deal, pool *pip, cmop child, bool io);

// Cell q of the whole-run flows `src` into the write block `b`: the flows, balances and rates,
// the notional cells q and q - 1 in notional mode, the performing balance of cell 0 in period 1,
// with credit tracking the losses, the deferred-interest balance (`d` the one the period opens
// with, into cell q - 1) and the additional vectors the deal keeps, and the PIK (the second PIK
// balance with them), writedown and coupon-cap vectors of a pool flagged for them.
void cm_copy_reremic_full_run_cell(cmop deal, const pool *pip, const mb *src, mb *b, int32_t q,
                                   int32_t p, bool notional, double d);
