// The forward move of a deal's settlement as the public entry makes it, for the horizon return
// to move there and back inside its own call.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

// Moves the deal's settlement to `date` (never before the deal's own) and refreshes the
// handle's tranche information; returns the collateral clock's months before the move less
// those after it.
int32_t ocmo_move_settlement(OCMO *handle, int32_t date);

// Selects the record of the handle's statistics parameter chain whose settlement date is `date`
// as the one later statistics of OCMO_TRANCHE_STATSPARAM use (the chain's head: none chosen);
// returns the whole months from the record chosen before to `date`. The deal's settlement does
// not move.
int32_t ocmo_select_statsparam(OCMO *handle, int32_t date);
