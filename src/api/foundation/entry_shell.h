// The standard entry shell that every public entry point taking a handle runs its work in.
//
// The shell checks the handle, marks an entry point in progress on the deal's current error
// record (raises `call_depth`, points `jmpbuf` at its own frame), runs the body and puts both back
// on every way out. An error raised in the body with cm_errdie lands here as a `cmo_jump`:
//   - value 6 (quiet stop): the shell returns 6 at once;
//   - inside another entry point (call_depth still above 0 after restoring): the jump goes on to
//     that entry point, or, when it has no frame, the error ends the process;
//   - outermost call: the error is recorded, the user error callback runs once, and the shell
//     returns the jump value when the handle's `ocmo_return_if_error` is set; otherwise the
//     process ends through the fatal stop.
// Any other exception escaping the body (an allocation failure, a standard exception, anything a
// caller's callback throws) is raised as a fatal error of the deal with its text, and the shell
// runs inside the edge of the C interface (util/c_boundary.h): nothing but a `cmo_jump` to an
// outer entry point ever leaves it. Should the landing itself fail, the shell gives
// CMO_JUMP_RUNTIME, which the public function turns into its failure value.
//
// Use in a public function:
//   int32_t ocmo_example(OCMO *h, int32_t x) {
//     int32_t result = -1;
//     if (ocmo_entry(h, "OCMO_EXAMPLE", [&] { result = compute(h->ocmo_cmop, x); }) != 0)
//       return -1;
//     return result;
//   }
#pragma once

#include <cstdint>
#include <utility>

#include "api/ocmo.h"
#include "deal/record/deal.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/threads/thread_access.h"
#include "util/c_boundary.h"
#include "util/error_record.h"

// The fatal stop for a NULL or invalid handle: "<NAME>: bad ocmop" with the entry point's name in
// upper case. Never returns.
[[noreturn]] void ocmo_entry_bad_handle(const char *name);

// Checks the handle and returns its deal; a NULL or invalid handle is the fatal stop.
cmop ocmo_entry_deal(OCMO *handle, const char *name);

// What the shell does once an error has jumped back to it and `jmpbuf` and `call_depth` are put
// back: returns the value to give the caller, or jumps on to an outer entry point, or makes the
// fatal stop.
int ocmo_entry_land(OCMO *handle, int32_t saved_state, int value);

// Inside the shell's handler for an exception that escaped the body: a jump goes on; anything else
// is raised as a fatal error of the deal with the exception's text, which jumps to the shell's
// frame. When raising it fails as well (no memory left for the message's context), the bare text
// becomes the message and the error leaves as a run-time error all the same.
void ocmo_entry_raise_escaped(cmop deal);

// What the shell does with an outsourced handle (one opened through an outsourcing provider).
enum class ocmo_outsrc_rule : uint8_t {
  not_tested, // the work runs on the handle unchanged
  slot,       // the call goes to the provider's slot; an empty slot is an error
  refused,    // the entry point cannot be outsourced
  returns,    // the entry point returns at once (its forward gives the fixed result)
};

// What is particular to one entry point in the shell.
struct ocmo_entry_spec {
  const char *prefix;        // the name as the bad-handle message shows it (upper-cased there)
  const char *name = nullptr; // the lower-case public name of the outsourcing messages
  ocmo_outsrc_rule outsrc = ocmo_outsrc_rule::not_tested;
  int32_t slot = -1;          // the provider slot of ocmo_outsrc_rule::slot
  const char *rump_prefix = nullptr; // set: a child deal's reduced handle is refused with it
  bool reduced = false; // the reduced variant: the run stage and the error flag are left alone,
                        // and a quiet stop lands like any other error
};

// What the shell does after its checks of an outsourced or reduced handle.
enum class ocmo_entry_way : uint8_t {
  work,    // the entry point's own work runs
  forward, // the call goes to the provider's slot function (or gives the fixed result)
  none,    // neither: a refusal was raised and taken by an error trap
};

// The shell's steps for an outsourced or reduced handle before the work. Empty slots, refusals
// and reduced handles are raised as errors of the deal; `provider` gets the slot function.
ocmo_entry_way ocmo_entry_gate(OCMO *handle, const ocmo_entry_spec &spec,
                               ocmo_callback_fcn *provider);

// The landing of the reduced variant.
int ocmo_entry_land_reduced(OCMO *handle, int value);

// Runs `body` (callable without arguments) as the work of the public entry point of `spec`;
// `forward` (callable with the provider's slot function, or NULL for a fixed result) makes the
// provider call of an outsourced handle and keeps its result. Returns 0 when the work or the
// provider call ended normally, else the jump value that ended it (CMO_JUMP_QUIET_STOP, or with
// `ocmo_return_if_error` set CMO_JUMP_RUNTIME or CMO_JUMP_PARSE).
template <class F, class Fwd>
int ocmo_entry(OCMO *handle, const ocmo_entry_spec &spec, F &&body, Fwd &&forward) {
  return ocmo_c_boundary(CMO_JUMP_RUNTIME, [&] {
    cmop deal = ocmo_entry_deal(handle, spec.prefix);
    const int32_t saved_state = handle->ocmo_run_stage;
    cmoerrp e = cm_thread_get_cmoerrp(deal);
    if (!spec.reduced) {
      e->error_set = CMO_ERROR_NONE;
      deal->saved_column = 0;
    }
    const int value = cm_run_in_frame(e, [&] {
      try {
        ocmo_callback_fcn provider = nullptr;
        const ocmo_entry_way way = ocmo_entry_gate(handle, spec, &provider);
        if (way == ocmo_entry_way::work) std::forward<F>(body)();
        if (way == ocmo_entry_way::forward) std::forward<Fwd>(forward)(provider);
      } catch (...) {
        ocmo_entry_raise_escaped(deal);
      }
    });
    if (value == 0) return 0;
    return spec.reduced ? ocmo_entry_land_reduced(handle, value)
                        : ocmo_entry_land(handle, saved_state, value);
  });
}

// An entry point that no provider serves and that refuses no handle.
template <class F> int ocmo_entry(OCMO *handle, const char *name, F &&body) {
  return ocmo_entry(handle, ocmo_entry_spec{name}, std::forward<F>(body), [](ocmo_callback_fcn) {});
}
