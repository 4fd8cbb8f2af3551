// The engine's one error routine `cm_errdie` and its relatives: the skip rule for non-fatal
// errors, the error information of a deal, and the fatal stop of the process.
//
// Engine code never returns error codes upward: it calls cm_errdie, which completes the message
// with the deal's context and leaves by a `cmo_jump` to the public entry point in progress on the
// calling thread's error record, or, with none in progress, through the user error callback and
// the fatal stop.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"
#include "util/error_record.h"
#include "util/fatal_stop.h"


// The names of the recorded call steps, indexed by step code. Codes below
// CMO_ISR_FIRST_CALLBACK_STEP are public entry points, the others callbacks.
constexpr int CMO_ISR_STEP_COUNT = 15;
constexpr int CMO_ISR_FIRST_CALLBACK_STEP = 13;
extern const char *const ocmo_isr_steps_namelist[CMO_ISR_STEP_COUNT];

// Raises an error of the deal. `code` is 0 (fatal), -1 (fatal read failure of an input file) or a
// positive check grade (non-fatal: may be skipped). `choices` is a NULL-terminated list of valid
// texts or NULL; NULL texts count as empty. Returns only when the error was skipped, taken by the
// deal's error trap (the trap's result is returned) or declined by the caller's error-message
// function (0). With a NULL deal it makes the fatal stop.
int cm_errdie(cmop deal, int32_t code, const char *const *choices, const char *message,
              const char *extra1, const char *extra2);

// Writes "%s (%d)" with the text and the number into the current message buffer and raises it as
// a fatal error.
int cm_errdieno(cmop deal, const char *text, int32_t number);

// 1 when a non-fatal error of this deal is to be skipped: a paid-down deal, or an
// information-only deal that does not ask for its QA and is not being parsed; else 0.
int cm_skip_non_fatal_error(cmop deal);

// The current error record's error information, freshly filled, or NULL when no error is set.
// Each call makes a new C-heap copy of the file name in `errfile`, which the caller frees.
ERRINFO *cm_get_errinfo(cmop deal);

// Records an error without raising it: error_set 1 and the text in the message buffer.
void cm_set_error(cmop deal, const char *text);

// Raises the message that a user callback left with ocmo_raise_errdie as a fatal error.
int cm_do_user_raised_errdie(cmop deal);


// Leaves with the error that is in the current message buffer: jumps with `value` to the entry
// point in progress on the calling thread, or else calls the user error callback with the error
// information and makes the fatal stop with the message.
[[noreturn]] void cm_errdie_leave(cmop deal, int value);

// The error kind of a parse status: update file 3, index file 4, script 7, else 2.
uint8_t cm_errkind_of_parse_status(uint8_t parse_status);

// Copies the text into the record's message buffer, cut at its end; the text may lie in the
// buffer itself.
void cm_msgbuf_set(cmoerrp e, const char *text);
