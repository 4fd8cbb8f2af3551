// DEFINE PREPAY: a collateral group's prepayment ramp curve (PPC) or draw-rate ramp curve
// (DRAW_PPC), or a prepayment script of the deal (SCRIPT),
//   DEFINE PREPAY PPC [GROUP g] RISE_PERS n START_CPR a END_CPR b [STEP_CPR s] [MAX_CPR m]
//                 [NAME "text"] [RAMP vector] [SPEED_TYPE unit] [IGNORE_AGE]
//   DEFINE PREPAY DRAW_PPC [GROUP g] ...
//   DEFINE PREPAY SCRIPT ["name" [FULLNAME "text"] [PRIMARY]]
// The curve record (deal/runstate/prepay_curves.h) belongs to the group; the loan calculator's
// curve is made from it when the group's pools run.
#pragma once

#include "deal/record/deal.h"

struct ppc;

// Message texts.
extern const char CMO_MSG_PPC_DUP_RAMP[];
extern const char CMO_MSG_PPC_PPC_UNIT[];
extern const char CMO_MSG_PPC_HPC_UNIT[];     // deal
extern const char CMO_MSG_PPC_TWICE[];        // "PPC" or "DRAW_PPC"
extern const char CMO_MSG_PPC_NEED_RISE[];
extern const char CMO_MSG_PPC_NEED_START[];
extern const char CMO_MSG_PPC_NEED_END[];
extern const char CMO_MSG_PREPAY_SCRIPT_ERRORS[]; // "prepay script errors"
extern const char CMO_MSG_PREPAY_SCRIPT_DUP[];    // deal, script name
extern const char CMO_MSG_PRIMARY_PREPAY_TWICE[];

// The DEFINE kind (cursor after PREPAY).
void cm_pars_define_prepay(cmop deal);
// PPC (draw 0) and DRAW_PPC (draw 1): the group's curve of the kind, made and filled here.
void cm_pars_define_prepay_ppc(cmop deal, int draw);
// Fills the curve from the rest of the current record, or, when `text` is given, from that text
// read as a record (the reader's state is put back afterwards).
void cm_pars_prepay_ppcp(cmop deal, ppc *curve, const char *text);
// SCRIPT: the script's name and options, then the script itself.
void cm_pars_define_prepay_script(cmop deal);
