// The amount a credit enhancement can pay (`cm_credit_available` of the credit-support layer),
// which the waterfall report's set-up and its from-amounts ask for. The credit-support amounts
// are not built yet: every call raises "Amount of a credit enhancement cm_credit_available is
// not supported yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_credit;

// Mode bit 1: from the amounts at the start (1e16 means no limit); bits 2 and 4 from saved
// states; a mode without these bits (16) from the current amounts. Gives 0 when the error
// comes back.
double cm_credit_available(cmop deal, cmo_credit *credit, int32_t mode);
