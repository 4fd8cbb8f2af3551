// The step of a rule section that is not built yet: script rules raise "Payment-rule script
// cm_exec_script is not supported yet".
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

void cm_exec_script(cmop deal, void *script);
