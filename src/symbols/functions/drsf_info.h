// The DRSF_INFO deal function: the wrapper a reset forecast parses in place of a trigger's
// target value or an expense formula calls it, so that from the reset month on the formula gives
// the forecast's value and before it the value of the expression it wraps. The forecasts belong
// to the payment layer, which installs the answer here as the engine starts.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"
#include "symbols/functions/general_family.h"

// Kinds of DRSF_INFO (cmo_drsf_info_list).
enum : int32_t { CMO_DRSF_TRIGGER_TARGETVAL = 0, CMO_DRSF_EXPENSE_EXPRVAL = 1 };

// The answer: (deal, the calling wrapper, kind, trigger or expense number, formula slot).
using cm_drsf_info_fcn = double (*)(cmop deal, exprp wrapper, int32_t kind, int32_t number,
                                    int32_t slot);
void cm_install_drsf_info(cm_drsf_info_fcn fcn);

// The member of the general family: DRSF_INFO(kind, number[, slot]).
double cm_drsf_info_member(const cm_fcn_exp_call &c);
