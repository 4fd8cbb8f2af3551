// DEFINE RATE_CURVE: the deal's curve from terms to rate indexes, which formulas that read
// Treasury rates by term use instead of the environment's default curve,
//   DEFINE RATE_CURVE 3 MO CMT_3MO, 1 YR CMT_1YR, 5 YR CMT_5YR      (inline nodes)
//   DEFINE RATE_CURVE "name"                     (the nodes of that row of RATECRV.IDL)
// Terms are whole months (MO) or years (YR) and must increase strictly from 0. Curves live in
// the environment's curve list, shared by its deals: a named curve is read from the table once.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_RATECRV_TWICE[];       // "RATE_CURVE defined twice in CDI "
extern const char CMO_MSG_RATECRV_AFTER_TREAS[]; // "RATE_CURVE should be defined before ..."
extern const char CMO_MSG_RATECRV_BAD_NAME[];    // deal, name
extern const char CMO_MSG_RATECRV_NO_FILE[];     // deal, name, file
extern const char CMO_MSG_RATECRV_NO_FIELDS[];   // file
extern const char CMO_MSG_RATECRV_NOT_FOUND[];   // deal, name, file
extern const char CMO_MSG_RATECRV_UNREADABLE[];  // deal, name, file
extern const char CMO_MSG_RATECRV_TOO_MANY[];    // node number, limit
extern const char CMO_MSG_RATECRV_UNIT[];        // "MO or YR expected"
extern const char CMO_MSG_RATECRV_NOT_INCREASING[]; // deal, term as written

// The most nodes of a curve.
constexpr int32_t CMO_RATECRV_MAX_NODES = 100;

// The DEFINE kind (cursor after RATE_CURVE).
void cm_pars_define_rate_curve(cmop deal);

// Makes the curve of that name (NULL: the inline curve at the cursor) the deal's current curve:
// a curve of the environment's list by name, else a new curve read from the reference table or
// the cursor and appended to the list. `env` is the environment to use (NULL: the calling
// thread's).
void cm_pars_setup_rate_curve(cmoenv *env, cmop deal, const char *name);
