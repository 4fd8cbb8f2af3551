// DEFINE ABS_SUMMARY_INFO ( "type" [, item] ) = formula: the formula of one ABS summary item of
// the deal, allowed once per type and item and only after the deal file declared its ABS summary
// information.
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_ABSI_DEFINE_UNDECLARED[]; // "define ABS_SUMMARY_INFO can't be used ..."
extern const char CMO_MSG_ABSI_DEFINE_TWICE[];      // "define ABS_SUMMARY_INFO(%s) twice not allowed"

// The rest of the record after the kind word.
void cm_pars_absi_define(cmop deal);
