// The parse driver's PAYMENT_INIT stage: the status reset of the run initialisation after the
// deal is parsed, so that the opened deal shows its current status; and its CDO_TESTS stage, the
// deal's own CDO tests evaluated on the opened deal. The payment and analytics layers provide
// both through the engine's service table.
#pragma once

#include "deal/record/deal.h"

// Runs the run initialisation in its status-only mode; without the service, "Run initialisation
// cm_payinit is not supported yet".
void cm_drive_payment_init(cmop deal);
// Evaluates the CDO test kinds the deal defines itself (10 on) when a group carries a test;
// without the service, "CDO test driver cm_calc_cdotest is not supported yet".
void cm_drive_cdo_tests(cmop deal);
