// The services of the collateral layer that the parser and the deal model reach through the
// engine's service table (deal/runstate/engine_services.h).
#pragma once

// Fills the table's slots that the collateral layer provides: the run of a loan from its issue
// (DEFERINT ROLL_FROM_ISSUE), pool clustering and COLL()'s group queries; and the snapshots'
// copies of the payment-by-payment pool engines; and the asset cash-flow override that the
// override-asset parse callback is told of.
void cm_install_collateral_services();
