// The IRR balance records of an update file: each IRR's balance as of the update month.
#pragma once

#include "api/writer/cdu_write_state.h"

// Writes " IRR "name" OF BALANCE b" for each IRR of the deal, in declaration order, and the "!"
// line after them (also when the deal has none).
void cm_wcdu_write_irr_balances(cdu_write_state &w);
