// The error record `cmoerrp` that every deal (and every worker thread of a deal run) reports
// into, the error codes and check grades, and the jump that carries an error out of engine code
// to the public entry point in progress.
//
// An entry point in progress on a record is marked by `jmpbuf` pointing at that entry point's
// frame; `cm_errdie` then throws a `cmo_jump` aimed at the frame, and the entry shell that owns
// the frame catches it. With `jmpbuf` NULL there is nowhere to land and the error ends the
// process.
#pragma once

#include <cstdint>
#include <thread>

#include "api/ocmo.h"

// Error-check grades of non-fatal errors (positive codes of cm_errdie) and of graded checks.
enum : int32_t {
  CMO_ERRCHK_FATAL = 0,
  CMO_ERRCHK_SERIOUS = 1,
  CMO_ERRCHK_SCRIPT = 8,
  CMO_ERRCHK_MODERATE = 10,
  CMO_ERRCHK_EXTENDED = 12,
  CMO_ERRCHK_LIGHT = 20,
  CMO_ERRCHK_EXPRNOISE = 50,
};

// Code of cm_errdie for a fatal read failure of an input file (otherwise as code 0).
constexpr int32_t CMO_ERR_READ_FAILURE = -1;

// Values of `error_set`.
enum : int32_t {
  CMO_ERROR_NONE = 0,
  CMO_ERROR_RECORDED = 1,
  CMO_ERROR_USER_RAISED = 99, // a user callback called ocmo_raise_errdie; still to be reported
};

// Jump values: what kind of error landed in the entry point.
enum : int {
  CMO_JUMP_PARSE = 1,
  CMO_JUMP_RUNTIME = 2,
  CMO_JUMP_QUIET_STOP = 6, // the cash-flow entry point stops without reporting
};

// The message buffer holds this many characters and a terminator.
constexpr int32_t CMO_MSGBUF_CHARS = 2000;
constexpr int32_t CMO_MSGBUF_SIZE = CMO_MSGBUF_CHARS + 1;

// The landing place of one public entry point in progress, and the thread it runs on (an error
// never jumps into another thread's entry point).
struct cmo_entry_frame {
  std::thread::id thread = std::this_thread::get_id();
};

// The jump of an error to an entry point: thrown by the error routines, caught only by the entry
// shell whose frame is `target`. Not a std::exception, so no handler for ordinary exceptions
// takes it by mistake.
struct cmo_jump final {
  int value;               // CMO_JUMP_PARSE, CMO_JUMP_RUNTIME or CMO_JUMP_QUIET_STOP
  cmo_entry_frame *target; // the frame the jump lands in
};

struct cmoerr {
  int32_t errchk_level = 0;   // graded checks report when the level is at least their grade
  int32_t hide_errmsgs = 0;   // set: the parse-error report is not printed
  int32_t call_depth = 0;     // public entry points in progress; 0 while a user callback runs
  int32_t callback_depth = 0; // user callbacks in progress
  int32_t error_set = CMO_ERROR_NONE;
  cmo_entry_frame *jmpbuf = nullptr; // the entry point in progress; NULL when none
  ocmo_deal_errfcn user_errfcn = nullptr;
  ERRINFO errinfo{};
  int32_t errchk_nesting = 0; // BEGIN_ERROR_CHECKING ... END_ERROR_CHECKING blocks open
  char msgbuf[CMO_MSGBUF_SIZE] = {};
};
using cmoerrp = cmoerr *;

// True when `frame` is an entry point in progress on the calling thread, so a jump can land.
inline bool cmo_can_jump_to(const cmo_entry_frame *frame) {
  return frame && frame->thread == std::this_thread::get_id();
}
