// Whether the deal's payment rules pay the bonds' interest.
#pragma once

#include "deal/record/deal.h"

// Marks the deal as one whose payment rules pay the bonds' interest (cmo_rules_pay_interest): a
// CLASS ... INTEREST pay part, a class tree paying through class accounts, or an asset type whose
// rules pay interest. The interest step then leaves every bond block's interest due for the
// rules (its optimal mode) instead of drawing it from the collection account, so that what the
// rules do not pay becomes the block's interest shortfall.
void cm_set_rules_pay_interest(cmop deal);
