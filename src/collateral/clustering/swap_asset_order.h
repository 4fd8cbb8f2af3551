// The order of swap assets and the assets they reference in a clustered pool list. A swap
// asset's period step follows its reference asset, so the reference asset has to come first in
// the list; clustering may have put representatives ahead of the pools that stayed apart, and
// this moves every referenced asset directly in front of the asset that references it.
#pragma once

#include "deal/record/deal.h"

extern const char CM_MSG_SWAP_REF_NOT_FOUND[];     // "Asset referenced by asset \"%s\" is not ..."
extern const char CM_MSG_SWAP_REF_NOT_MARKED[];    // "Asset \"%s\" is referenced by another ..."

// Walks the list at `*list`: for every pool whose servicing record references another asset,
// that asset must be on the list and reference itself (fatal errors otherwise, which leave the
// list as it is when they come back); when it stands after the referencing pool it is unlinked
// and put directly in front of it.
void cm_cluster_rearrange_swap_asset(cmop deal, pool **list);
