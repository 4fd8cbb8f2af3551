// Steps of a rule section that are not built yet: the end of the default section, the classes'
// interest to pay, the credit-support figures and script rules. Each raises "<step> is not
// supported yet" where a deal needs it; the class and credit steps have nothing to do in a deal
// without classes or credit enhancements.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

void fini_payrules(cmop deal);
void cm_setup_class_inttopays(cmop deal);
void cm_calc_support_info(cmop deal);
void cm_exec_script(cmop deal, void *script);
