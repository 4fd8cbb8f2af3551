// DEFINE XRSFRAC and the RPL, LPL and FCP methods:
//   DEFINE XRSFRAC [NO_CHECK] [GROUP g] XRS n = formula
//   DEFINE RPL_METHOD keyword {keyword}     (with WRITEUP_LOSS_BLOCKS modifiers)
//   DEFINE LPL_METHOD keyword {keyword}
//   DEFINE FCP_METHOD TREAT_AS_MISC_INTEREST
// XRSFRAC gives one excess-servicing strip of a group the formula of its fraction; the three
// method kinds fill the deal's one method record (define.rpl_method), which tells the waterfall
// how to treat recoveries and losses on re-performing loans.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_XRSFRAC_BAD_NUMBER[];
extern const char CMO_MSG_XRSFRAC_TWICE[];     // group, strip
extern const char CMO_MSG_RPL_TREAT_TWICE[];   // deal

// The DEFINE kinds (cursor after the kind word).
void cm_pars_define_xrsfrac(cmop deal);
void cm_pars_define_rpl_method(cmop deal);
void cm_pars_define_lpl_method(cmop deal);
void cm_pars_define_fcp_method(cmop deal);
