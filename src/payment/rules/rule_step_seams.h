// Steps of a rule section that are not built yet: the credit-support figures and script
// rules. Each raises "<step> is not supported yet" where a deal needs it; the credit step has
// nothing to do in a deal without credit enhancements.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

void cm_calc_support_info(cmop deal);
void cm_exec_script(cmop deal, void *script);
