// The PREPAY scripts a deal owns: its primary script (the default of every loan's run) and the
// named scripts of its DEFINE PREPAY SCRIPT definitions, and their release with the deal.
#pragma once

#include "deal/record/deal.h"
#include "symbols/scripts/script_handle.h"

// The named script of that name, or NULL.
scrhdlp cm_find_prepay_script(cmop deal, const char *name);
// Makes `h` the deal's primary script (the deal owns it), releasing the one it replaces; the
// deal's prepayment-model state becomes 3 (prepayment script).
void cm_install_primary_prepay_script(cmop deal, scrhdlp h);
// Releases the primary and named scripts, the script text and the debug file.
void cm_free_prepay_scripts(cmop deal);
