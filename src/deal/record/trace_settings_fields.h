// The trace settings of a deal: whether, and for which periods and dates, the payment steps
// write their step-by-step trace (api/support/trace_settings.h sets and propagates them).
#pragma once

#include <cstdint>

struct cmo;

// Where a traced step's line goes instead of the trace file; NULL writes to the trace file.
using cmo_trace_out_fcn = void (*)(cmo *deal, const char *line);

struct cmo_dbginfo {
  int32_t dbg_first_per = 0;   // trace window, counted from the deal's trace base period
  int32_t dbg_last_per = 0;
  int32_t dbg_win2_start = 0;  // second window
  int32_t dbg_win2_end = 0;
  int32_t dbg_sched_start = 0; // item window of the schedule steps; an end of -1 closes it
  int32_t dbg_sched_end = 0;
  uint8_t dbg_suppressed = 0;     // no trace output at all
  uint8_t dbg_enabled = 0;        // tracing is on
  uint8_t dbg_silent = 0;         // traced steps are evaluated but not written
  uint8_t dbg_cash_detail = 0;    // interest, credits, expenses and collection accounts
  uint8_t dbg_expr_entry = 0;     // expression entry
  uint8_t dbg_keep_enabled = 0;   // the first-period run's keep-enabled flag of the propagation
  uint8_t dbg_collat_detail = 0;  // per-pool collateral cash-flow steps
  uint8_t dbg_rule_display = 0;   // rule display and calculation steps
  uint8_t dbg_rule_steps = 0;     // WHEN, FROM, CALC, SUBJECT and PAY steps of payment rules
  uint8_t dbg_define_detail = 0;  // define-variable accumulation
  uint8_t dbg_trace_io = 0;       // the trace output routine's own switch
  uint8_t dbg_header = 0;         // the trace header
  int32_t dbg_first_date = 0;     // trace window dates, yyyymmdd
  int32_t dbg_last_date = 0;
  cmo_trace_out_fcn dbg_out_fcn = nullptr; // the deal's trace output hook
};
