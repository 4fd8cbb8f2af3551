// The defaults that complete a deal's tax information before it is validated: the trust of a
// deal that declares none, and a tax record for every tranche a trust names that has none.
#pragma once

#include <cstdint>
#include <memory>

#include "deal/items/tax_info.h"

// The trust "UPTIER": the residual tranche 0, the collateral tranche "COLLAT" and every real
// tranche as a regular one, in number order. NULL after a failure whose error came back.
std::unique_ptr<tax_trust> cm_setup_default_tax_trust(cmop deal);
// A new tax record of tranche trno from its identifier record's issue price and yield.
std::unique_ptr<tax_tranche> cm_setup_default_tax_tranche(cmop deal, int32_t trno);
// The default trust when the deal has none; then, trust by trust, a default tax record for each
// regular, the residual and the collateral tranche that has none.
void cm_setup_default_taxinfo(cmop deal);
