// The amount a credit enhancement can pay, as the waterfall report's set-up in the parser asks
// it: the credit-support layer's cm_credit_available, reached through the engine's service
// table. Without the service installed the call raises "Amount of a credit enhancement
// cm_credit_available is not supported yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_credit;

// Mode bit 1: from the amounts at the start (1e16 means no limit); bits 2 and 4 from saved
// states; a mode without these bits (16) from the current amounts. Gives 0 when the service is
// missing and the error comes back.
double cm_engine_credit_available(cmop deal, const cmo_credit *credit, int32_t mode);
