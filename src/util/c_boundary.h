// The edge of the C interface. No C++ exception may leave a function with C linkage: its caller
// is a C program, where an exception cannot be caught and ends the process. Every extern "C"
// function therefore runs its work inside ocmo_c_boundary, which turns any exception into the
// function's documented failure: a failure value, or the failure action the function documents
// (the fatal stop, the host's ocmo_errdie).
//
// The one exception that passes is an error's jump (`cmo_jump`) to an entry point in progress on
// the calling thread: it arises when engine code, inside an entry point of its own, calls a public
// function whose error has to reach that outer entry point. The caller is then engine code, never
// the C host (a user callback runs with no entry point to jump to).
#pragma once

#include <type_traits>
#include <utility>

// The text of an exception that is neither an allocation failure nor a standard exception.
extern const char *const ORVEX_UNKNOWN_EXCEPTION_MSG;

// Inside a handler only: true when the exception being handled is an error's jump that can land
// on the calling thread, so that it must go on.
bool ocmo_c_boundary_passes() noexcept;

// Inside a handler only: the text the exception being handled is reported with. An allocation
// failure gives `out_of_memory` (by default the allocation utility's message), a standard
// exception its own text (valid while the handler runs), anything else
// ORVEX_UNKNOWN_EXCEPTION_MSG.
const char *ocmo_current_exception_text(const char *out_of_memory = nullptr) noexcept;

// Runs `body` (callable without arguments) and returns its result. When an exception that does
// not pass (see above) ends it, `on_failure` runs inside the handler, where
// ocmo_current_exception_text names the exception, and its result is returned instead.
template <class Body, class OnFailure>
std::invoke_result_t<Body> ocmo_c_boundary_or(Body &&body, OnFailure &&on_failure) {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    if (ocmo_c_boundary_passes()) throw;
    return std::forward<OnFailure>(on_failure)();
  }
}

// The same with a plain failure value.
template <class Body>
std::invoke_result_t<Body> ocmo_c_boundary(std::type_identity_t<std::invoke_result_t<Body>> failure,
                                           Body &&body) {
  return ocmo_c_boundary_or(std::forward<Body>(body), [&failure] { return failure; });
}
