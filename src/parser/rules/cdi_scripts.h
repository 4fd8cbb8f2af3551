// The entry of the deal script language into deal-file parsing: a script embedded in the deal
// file is parsed from the current record on. The script language is not built yet; its entry
// raises "Deal script service cm_pars_cdi_script is not supported yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Parses the script that starts at the current record (kind 3: a payment-rule script) with
// `parent` as its parent script; the script's handle, or NULL when it had errors.
void *cm_pars_cdi_script(cmop deal, int32_t kind, void *parent);
