// The parse driver's PAYMENT_INIT stage: the status reset of the run initialisation after the
// deal is parsed, so that the opened deal shows its current status. The payment layer provides
// the run initialisation through the engine's service table.
#pragma once

#include "deal/record/deal.h"

// Runs the run initialisation in its status-only mode; without the service, "Run initialisation
// cm_payinit is not supported yet".
void cm_drive_payment_init(cmop deal);
