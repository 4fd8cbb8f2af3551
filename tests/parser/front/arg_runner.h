// Runs the function-argument parser over the deal's current record the way the formula front end
// does: the first type, then each type the previous one returns, across "," until ")" or a type
// that ends the list. Shared by the argument-type tests.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"
#include "deal/items/item_model.h"
#include "parser/front/function_args.h"
#include "parser/lexer/parse_cursor.h"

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

// A deal with the hand-built item model whose current record is an argument list: `args` runs
// the types from `type` on for the deal function `fcn` and gives back the rewritten record,
// `error_of` the message of the error they raise ("" when none).
struct ArgDeal : ItemModel {
  explicit ArgDeal(const char *text = "", int32_t level = 0) : ItemModel(text, level) {}
  int32_t last = 0; // the result of the last type read
  std::string args(int32_t type, const char *fcn = "") {
    deal.items.cur_fcn_name = fcn;
    return run_arg_types(&deal, type, &last);
  }
  std::string error_of(int32_t type, const char *fcn = "") {
    if (land([&] { args(type, fcn); }) == 0) return "";
    return msg();
  }
};
