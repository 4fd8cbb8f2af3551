// Handing a parent's child-deal reference from the child it holds to a replacement child (a
// re-parsed copy): the deal-record layer's unlinking calls it through the engine's services for
// each reference that held the child and holds the replacement now.
#pragma once

#include "deal/items/dealrefs.h"
#include "deal/record/deal.h"

// The replacement's tranches named by the reference back the parent, the reference's pools are
// unlinked from the child and linked with the replacement, and the parent's IMPORT variables of
// the reference are bound to the replacement's EXPORT variables. When the replacement's terms
// would raise the parent's maximum collateral terms, the matriarch's child-terms mark
// (`child_terms_update_pending`) is set: the tree's collateral reprocessing
// (cm_reprocess_collat_info) carries the terms up and sets the collateral vectors up again.
void cm_relink_dealref_to_replacement(cmop parent, cmo_dealref *ref, cmop child, cmop replacement);

// Installs the relink in the engine's services table.
void cm_install_child_relink();
