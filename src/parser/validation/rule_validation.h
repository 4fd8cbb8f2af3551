// The validation of a parsed deal's payment rules before any run: the principal-paid marks are
// cleared and the no-payment-rules mark set; the checks and completions of the rules follow.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Clears every block's principal-paid mark and sets the deal's no-payment-rules mark
// (`cmo_no_payrules`, the one place that sets it) when the deal has no rule section, clearing it
// otherwise; a deal without rules is done. A deal with rules goes on to the item names of the
// rule arguments, not built yet: "Payment-rule validation step expand_pra_trname is not
// supported yet". `unused` is always 0.
void cm_validate_rules(cmop deal, int32_t unused);
