// Market rules the cash-flow build consults before it starts.
#pragma once

#include "api/ocmo_bond.h"

// The name of the ex-dividend rule the record would need that the calculator does not have
// yet (the business-day windows of the UK, Irish and Austrian markets), or nullptr.
const char *bd_exdiv_rule_missing(bd *b);
