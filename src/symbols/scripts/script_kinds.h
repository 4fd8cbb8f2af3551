// The statements of their own that script kinds plug into the grammar through the parse hook.
#pragma once

#include "symbols/scripts/script_handle.h"

// PREPAYMENT scripts: a statement that starts with one of the kind's keywords (SMM, CPR, CDR,
// SEVERITY...) is not supported yet and is reported as such; any other statement is left to the
// general grammar (0).
int cm_pars_script_PREPAY(cmop deal, scrhdlp h, scriptnodep *head, scriptnodep *last, int *ended,
                          int zero);
