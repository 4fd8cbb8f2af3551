// The look-up of a pool record of the deal by the name another line gives it: its reference
// name (REF_ID) when it has one, the "deal-tranche" form for a pool that stands for a child
// deal's tranche, else its own name or long name. The swap keywords REF_PNUM and REF_ASSET
// name their reference asset this way.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The first pool of the deal's pool list, in list order, that the name matches, or NULL:
// - a pool whose servicing record carries a reference name (REF_ID) by that name only;
// - a pool of category REMIC (a C line), and in a deal that links child deals a pool that
//   stands for a child deal's collateral (category 13, or linked to its child deal), by the
//   composite form: the name is longer than the pool name, begins with it, carries "-" right
//   after it and ends with the pool's second name (the child tranche);
// - any other pool by its name: a name of at most 20 characters against the name field, a
//   longer one against the pool's long name.
// A pool backed by a child deal may also be named by its plain name when its child deal is
// marked so; the deal tree keeps no such mark yet, so a plain name that would match such a pool
// raises "Pool look-up by the plain name of child-deal pool <name> is not supported yet" (NULL
// when that error comes back).
pool *cm_pnum_to_pip(cmop deal, const char *name);
