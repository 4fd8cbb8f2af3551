// The parse of the deals a deal references. Only the references that pool workers' copies of the
// deal itself make (kind 16) are parsed yet: each becomes a complete second parse of the same deal
// files, with its owner link at the deal. Any other reference is refused.
#pragma once

#include <cstdint>

#include "deal/items/dealrefs.h"
#include "deal/record/deal.h"

// Parses every reference of the deal that has no parsed deal yet, in list order, one after
// another. A reference other than a worker copy's: "Child-deal parse of <name> is not supported
// yet".
void cm_pars_all_dealref(cmop deal, int32_t ignored);

// A new deal record for the reference, set up for its parse and not parsed yet: it reads the
// deal's files with the deal's settings, shares the deal's environment (use count raised), error
// record, thread control block and allocation hooks and gets thread objects of its own. A worker
// copy is parsed as a top deal of its own with its owner link at the deal; any other child has
// the deal as its parent and its top deal and sits at the end of the top deal's chain. NULL when
// the record cannot be made (out of memory, raised through the deal).
cmop cm_alloc_pars_ch__cmop(cmop deal, const char *name, const char *tranche, cmo_dealref *ref);

// Drives the parse of the child; 0 when it parsed completely, else non-zero. Errors raised in the
// parse jump to the calling thread's current error frame, as errors of the deal.
int32_t cm_do_pars_ch__cmop(cmop child, int32_t ignored);
