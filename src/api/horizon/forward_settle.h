// The forward move of a deal's settlement as the public entry makes it, for the horizon return
// to move there and back inside its own call.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

// Moves the deal's settlement to `date` (never before the deal's own) and refreshes the
// handle's tranche information; returns the collateral clock's months before the move less
// those after it.
int32_t ocmo_move_settlement(OCMO *handle, int32_t date);
