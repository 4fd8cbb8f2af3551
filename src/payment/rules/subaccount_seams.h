// The subaccount limit of a deduction, a service of the rule-argument work. Until it is joined
// here a deduction limited by a subaccount raises "Subaccount limit limit_to_subacct is not
// supported yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Limits `amount` by the rule's FROM subaccounts and takes it out of them: nothing happens for
// an amount not above 0 or without a subaccount (the rule's, else `fallback`; -1 none).
void limit_to_subacct(cmop deal, double &amount, int32_t fallback, const char *label);
