// How the edge of the C interface tells the exceptions it meets apart.
#include "util/c_boundary.h"

#include <exception>
#include <new>

#include "util/alloc.h"
#include "util/error_record.h"

// Rethrows the exception being handled and sorts it by type in local catch clauses, so a catch-all
// handler can ask about it.
const char *const ORVEX_UNKNOWN_EXCEPTION_MSG = "ERROR: Unexpected internal exception.";

bool ocmo_c_boundary_passes() noexcept {
  try {
    // With no exception in flight, a bare throw calls std::terminate.
    throw;
  } catch (const cmo_jump &jump) {
    return cmo_can_jump_to(jump.target);
  } catch (...) {
    return false;
  }
}

const char *ocmo_current_exception_text(const char *out_of_memory) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc &) {
    // This clause must precede std::exception, the base of std::bad_alloc, which would otherwise
    // catch it.
    return out_of_memory ? out_of_memory : ORVEX_OUT_OF_MEMORY_MSG;
  } catch (const std::exception &ex) {
    return ex.what();
  } catch (...) {
    return ORVEX_UNKNOWN_EXCEPTION_MSG;
  }
}
