// The services of the payment layer that the parser reaches through the engine's service table
// (deal/runstate/engine_services.h).
#pragma once

// Fills the table's slots that the payment layer provides: the class-tree refresh, the default
// FROM class of a rule block, the run initialisation, the index values and the known coupon of a
// block; and the period steps and tranche reads of a child deal's payment-by-payment run.
void cm_install_payment_services();
