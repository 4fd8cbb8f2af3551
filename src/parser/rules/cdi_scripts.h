// The entry of the deal script language into deal-file parsing: a script embedded in the deal
// file is parsed from the current record on. The script language lives in symbols/scripts/,
// which defines this entry; deal-file sections (DEFINE PREPAY SCRIPT, script-style rule
// sections) reach it through this declaration.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct scrhdl;
using scrhdlp = scrhdl *;

// Parses the script that starts at the deal file's current record (its first header line), of
// the kind given (1 PREPAYMENT scripts start in LOOSE syntax, 3 payment-rule scripts), with the
// parent's functions visible when given. On errors NULL: at the error-check level SCRIPT or above
// every message is reported as a non-fatal error, below it the first one is raised as a fatal
// error.
scrhdlp cm_pars_cdi_script(cmop deal, int32_t kind, scrhdlp parent);
