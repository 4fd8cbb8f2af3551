// The payback of an amount the deal owes back to a holdback account: what the deal pays back is
// taken from that account of every collateral group in the current collateral period, each
// group giving up the same fraction of its account.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Pays back up to `amount` out of the account of the kind (1 interest, 2 principal): no more
// than group 0's account holds; every group's account then loses the paid fraction of group 0's.
// Returns the amount paid back (0 when group 0's account is not above 0). A missing group 0 is
// the group error (0 when that returns).
double cm_payback_due_account(cmop deal, int32_t kind, double amount);
