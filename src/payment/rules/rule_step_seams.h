// Steps of a rule section that are not built yet: the PAY step (the pay-action dispatcher), the
// credit-support figures, script rules and the zeroing of PAY hold variables. Each raises
// "<step> is not supported yet" where a deal needs it; the credit step has nothing to do in a
// deal without credit enhancements.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

void cmo_pay(cmop deal, const payrule *rule);
void cm_calc_support_info(cmop deal);
void cm_exec_script(cmop deal, void *script);
void cmo_zero_out_pay_hold_vars(cmop deal, const prp *pay, int mode);
