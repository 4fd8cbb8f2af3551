// The edge of the portfolio calls: they report refusals through the portfolio's message, so the
// only exception their work can raise is an allocation failure, which ends the process through
// the host's ocmo_errdie.
#pragma once

#include <type_traits>
#include <utility>

#include "api/dbindex/index_errors.h"
#include "util/c_boundary.h"

template <class Body> std::invoke_result_t<Body> portf_entry(Body &&body) {
  return ocmo_c_boundary_or(std::forward<Body>(body), []() -> std::invoke_result_t<Body> {
    cmodbinf_errdie(ocmo_current_exception_text());
  });
}
