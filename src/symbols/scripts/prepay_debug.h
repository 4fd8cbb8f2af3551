// The debug output of PREPAY scripts: the plain-text file that a script's DEBUG statement turns
// on (kept on the top deal, one line per loan and period with that period's items), and the
// deal debugger's trace of each stored value.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "symbols/scripts/script_handle.h"

struct mb;
struct pool;

// Debug code bits of the DEBUG statement.
enum : int32_t {
  CM_PPSDBG_STORED = 1, // every stored PREPAY value
  CM_PPSDBG_VARS = 2,   // every deal-variable assignment of a PREPAY script
  CM_PPSDBG_CF = 4,     // the loan's cash-flow line at the end of each period
};

// The debug file's name, opened through locase_fopen at the first item.
extern const char CMO_PREPAYSCRIPT_DEBUG_FILE[];

// Appends one item ("  <text>") for the pool and its current period `period`, opening the file
// with its header, a loan heading at a change of pool, and a new line at a change of period.
// Nothing when the top deal's debug code is 0.
void cm_dbg_prepayscript_out(cmop deal, const pool *pip, int32_t period, const char *text);
// The trace of one stored value: the file item "<keyword>=<value>" under bit 1, and the deal
// debugger's trace when the debugger is on.
void cm_trace_prepay_value(cmop deal, const pool *pip, const mb *block, const char *keyword,
                           double value);
// The file item "<name>=<value>" of a deal-variable assignment in a PREPAY script's body, under
// bit 2, for the pool and block of the script's arguments.
void cm_trace_prepay_symvar(cmop deal, scrhdlp h, const char *name, double value);
// The pool's name as the PREPAY messages give it: its long name when it has one; "" for NULL.
const char *cm_prepay_pool_name(const pool *pip);
// The loan's cash-flow line of its current period under bit 4, at the period end of a loan of a
// deal with a PREPAY script; nothing without bit 4. The loan needs its work area.
void cm_debug_prepayscript(cmop deal, pool *pip, mb *block);
// Closes the deal's debug file (deal teardown).
void cm_close_prepayscript_debug_file(cmop deal);
