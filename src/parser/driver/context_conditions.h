// The conditions of the context sections IFEVAL, TAX and NOT_TAX, as the built-in slots of the
// dispatcher answer them.
#pragma once

#include "deal/record/deal.h"

// IFEVAL: the formula at the cursor, evaluated now; 1 (the section applies) when its value is
// not 0. The cursor ends past the formula.
int cm_drive_ifeval(cmop deal);
// TAX and NOT_TAX: 1 when the run is a taxable-cash-flow run (the deal's
// `altu_run_taxable_cf`), else 0.
int cm_drive_tax_run(cmop deal);
