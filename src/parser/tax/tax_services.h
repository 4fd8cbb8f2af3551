// The tax validation of a deal opened for taxable cash flows prices tranches on a second open of
// the deal, which the interface layer provides: it installs the validation when the library
// starts, and the parse driver runs it through this slot.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

using cm_tax_validation = void (*)(cmop deal, int32_t unused);
void cm_install_tax_validation(cm_tax_validation validate);
// Runs the installed validation; without one, "... is not supported yet".
void cm_run_tax_validation(cmop deal);
