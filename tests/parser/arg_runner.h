// Runs the function-argument parser over the deal's current record the way the formula front end
// does: the first type, then each type the previous one returns, across "," until ")" or a type
// that ends the list. Shared by the argument-type tests.
#pragma once

#include <cstdint>
#include <string>

#include "deal/deal.h"
#include "parser/function_args.h"
#include "parser/parse_cursor.h"

// The rewritten record; `last` (when given) receives the result of the last type read.
inline std::string run_arg_types(cmop deal, int32_t type, int32_t *last = nullptr) {
  while (type != CMO_ARGS_STOP) {
    type = cm_pars_args(deal, type, 1);
    if (last) *last = type;
    if (pars_maybe_char(deal, ')') || type <= 0) break;
    pars_exact_char(deal, ',');
  }
  return deal->rec_buf;
}
