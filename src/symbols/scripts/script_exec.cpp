// The script executor.
#include "symbols/scripts/script_exec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_strings.h"
#include "payment/rules/calc_variables.h"
#include "payment/rules/debug_names.h"
#include "payment/rules/debugger_seams.h"
#include "symbols/scripts/prepay_debug.h"
#include "symbols/scripts/script_callbacks.h"
#include "symbols/scripts/script_values.h"
#include "util/calendar.h"

namespace {

// Runs parsed scripts by walking their statement lists recursively: cm_exec_script resets the
// variables and starts cm_exec_script_node, which hands each node to exec_one, and compound
// statements call back into it for their bodies. A status travels up that recursion, so RETURN and
// BREAK can stop the lists above them. The result travels apart from it, in the handle's retval.
// Expressions go through cm_eval_script_expr, and a script function called from one re-enters
// cm_exec_script with its own handle, whose argument slots must be filled first.
constexpr double kTrueAtLeast = 1e-8;
constexpr double kCaseTolerance = 1e-12;
constexpr double kIntegerTolerance = 1e-12;
constexpr double kLargeInteger = 1e8;
constexpr double kFailedValue = 9999999.0;

void fatal(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, nullptr, nullptr);
}

// Rounding noise such as 1e-9 counts as false and so ends a loop; -0.5 is true and NaN is false.
bool is_true(double v) { return std::fabs(v) >= kTrueAtLeast; }

// The integer of a RETURN value: truncated, or the neighbour that equals it to 1e-12 relative.
int32_t returned_integer(double v) {
  const double n = std::trunc(v);
  // Rounding can leave a result just under a whole number: 2.9999999999999996 truncates to 2, but
  // the candidate 3 matches and is returned. 2.7 matches none and gives 2. The n - 1.0 candidate
  // does the same for negative values.
  for (double candidate : {n, n + 1.0, n - 1.0})
    if (candidate == v || std::fabs(candidate - v) < std::fabs(candidate) * kIntegerTolerance)
      return static_cast<int32_t>(candidate);
  return static_cast<int32_t>(n);
}

void check_return_value(cmop deal, scrhdlp h) {
  if (h->ret_type != CM_RET_TYPE_UNDECLARED && h->ret_type != h->retval.type) {
    const std::string message =
        std::string("return value type \"") + cm_dataval_type_name(h->retval.type) +
        "\" not matching required return type \"" + cm_dataval_type_name(h->ret_type) + "\"";
    fatal(deal, message.c_str());
  }
  // Only strings are held against the list; a number passes even when SCRIPT_RETURN_VALUES is
  // given.
  if (h->retval.type != CM_DATAVAL_STRING || !h->has_retvals) return;
  // A NULL result is no member of the list.
  const char *text = h->retval.v.s;
  for (const std::string &allowed : h->retvals)
    if (text && allowed == text) return;
  const std::string message = std::string("return value \"") + (text ? text : "") +
                              "\" is not in list specified by script header";
  fatal(deal, message.c_str());
}

void set_return_value(cmop deal, scrhdlp h, scriptnodep node) {
  // The value first: a caller's handler reached by the expression leaves its answer in retval.
  const double v = node->number == CM_RETURN_VALUE ? cm_eval_script_expr(deal, h, node->expr) : 0.0;
  cm_clean_dataval(deal, &h->retval);
  h->retval = cm_dataval{};
  // A bare RETURN leaves before check_return_value, so it is accepted even when the header
  // declares a type.
  if (node->number == CM_RETURN_NOTHING) return;
  if (node->number == CM_RETURN_NULL) {
    h->retval.type = CM_DATAVAL_STRING;
  } else if (const char *text = cm_is_string_code(v) ? cm_thread_val2str(deal, v) : nullptr) {
    // Text is recognised before the declared type is looked at, so a string from a script declared
    // as integer is stored as a string and then refused by check_return_value.
    h->retval.type = CM_DATAVAL_STRING;
    h->retval.v.s = strdup(text);
    h->retval.owned = 1;
  } else if (h->ret_type == CM_DATAVAL_INT) {
    if (v > kLargeInteger)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE,
                        "Function %s is declared to return integer, but actual return value > 1e8",
                        h->name);
    h->retval.type = CM_DATAVAL_INT;
    h->retval.v.i = returned_integer(v);
  } else {
    h->retval.type = CM_DATAVAL_DOUBLE;
    h->retval.v.d = v;
  }
  check_return_value(deal, h);
}

int exec_switch(cmop deal, scrhdlp h, scriptnodep node) {
  const double value = cm_eval_script_expr(deal, h, node->expr);
  bool matched = false;
  for (scriptnodep c = node->child; c; c = c->next) {
    // Labels are evaluated only until one matches. A CASE without an expression matches as soon as
    // it is reached, so labels behind it are not tested.
    if (!matched && c->expr) {
      const double label = cm_eval_script_expr(deal, h, c->expr);
      matched = label == value || std::fabs(label - value) < std::fabs(label) * kCaseTolerance;
    } else if (!matched) {
      matched = true;
    }
    // A matched CASE without statements passes on to the next one that has some: with value 2, an
    // empty CASE 2 runs the body of the CASE 3 after it. Only one body runs, and its status is
    // returned unchanged, so a BREAK in it ends an enclosing loop.
    if (matched && c->child) return cm_exec_script_node(deal, h, c->child);
  }
  return CM_SCRIPT_RAN;
}

// A loop's status once it ended: a BREAK ends only the loop.
int after_loop(int status) { return status == CM_SCRIPT_BROKE ? CM_SCRIPT_RAN : status; }

int exec_for(cmop deal, scrhdlp h, scriptnodep node) {
  if (node->for_init) cm_exec_script_node(deal, h, node->for_init);
  int status = CM_SCRIPT_RAN;
  // Without a condition the loop runs until BREAK or RETURN. The step is skipped when the body
  // ends with either of them.
  while (!node->expr || is_true(cm_eval_script_expr(deal, h, node->expr))) {
    status = cm_exec_script_node(deal, h, node->child);
    if (status != CM_SCRIPT_RAN) break;
    if (node->for_step) cm_exec_script_node(deal, h, node->for_step);
  }
  return after_loop(status);
}

int exec_while(cmop deal, scrhdlp h, scriptnodep node) {
  int status = CM_SCRIPT_RAN;
  while (is_true(cm_eval_script_expr(deal, h, node->expr))) {
    status = cm_exec_script_node(deal, h, node->child);
    if (status != CM_SCRIPT_RAN) break;
  }
  return after_loop(status);
}

void store_symvar(cmop deal, scrhdlp h, scriptnodep node) {
  const double value = cm_eval_script_expr_or_series(deal, h, node);
  int32_t slot = node->number;
  if (node->index_expr) {
    // Adding 0.5 before the cast rounds a computed index: 2.9999 becomes 3, and with variable
    // number 120 the value goes to slot 123.
    const int32_t i = static_cast<int32_t>(cm_eval_script_expr(deal, h, node->index_expr) + 0.5);
    const symvar *array = cm_symvar_entry(deal, node->number);
    // Both 0 and sv_array_len are valid indexes. If the graded error returns, nothing is stored
    // and the script goes on with its next statement.
    if (!array || i < 0 || i > array->sv_array_len) {
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_BAD_ARRAY_INDEX,
                        cm_show_varname(deal, node->number), i);
      return;
    }
    slot += i;
  }
  cm_store_calcvar(deal, nullptr, slot, nullptr, value, 0);
  // Function handles have script type 0, so assignments made inside a script function are not
  // traced here.
  if (h->script_type == OCMO_SCRIPT_PREPAYMENT)
    cm_trace_prepay_symvar(deal, h, cm_show_varname(deal, node->number), value);
}

void exec_print(cmop deal, scrhdlp h, scriptnodep node) {
  const double value = cm_eval_script_expr(deal, h, node->expr);
  std::string line = dbgname_from_exprval(deal, nullptr, value, nullptr) + "\n";
  cmo_dbg_io(deal, 0, line.data());
}

int exec_one(cmop deal, scrhdlp h, scriptnodep node) {
  switch (node->kind) {
  case CM_SNODE_EMPTY:
  case CM_SNODE_BLOCK_END: return CM_SCRIPT_RAN;
  case CM_SNODE_BLOCK: return cm_exec_script_node(deal, h, node->child);
  case CM_SNODE_IF:
    if (is_true(cm_eval_script_expr(deal, h, node->expr)))
      return cm_exec_script_node(deal, h, node->child);
    return node->child2 ? cm_exec_script_node(deal, h, node->child2) : CM_SCRIPT_RAN;
  case CM_SNODE_SWITCH: return exec_switch(deal, h, node);
  case CM_SNODE_RETURN: set_return_value(deal, h, node); return CM_SCRIPT_RETURNED;
  case CM_SNODE_FOR: return exec_for(deal, h, node);
  case CM_SNODE_WHILE: return exec_while(deal, h, node);
  case CM_SNODE_SYMVAR_ASSIGN: store_symvar(deal, h, node); return CM_SCRIPT_RAN;
  case CM_SNODE_VAR_ASSIGN:
    cm_set_script_var(deal, h, node->number, nullptr, cm_eval_script_expr_or_series(deal, h, node));
    return CM_SCRIPT_RAN;
  case CM_SNODE_CALL: cm_eval_script_expr(deal, h, node->expr); return CM_SCRIPT_RAN;
  case CM_SNODE_PRINT: exec_print(deal, h, node); return CM_SCRIPT_RAN;
  case CM_SNODE_KIND: return h->exec_hook ? h->exec_hook(deal, h, node) : CM_SCRIPT_RAN;
  case CM_SNODE_BREAK: return CM_SCRIPT_BROKE;
  // A CASE node also ends up here if it stands in an ordinary list, since CASE nodes are handled
  // only by exec_switch.
  default: cm_errdieno(deal, "PAY_SCRIPT_NODE: Bad type", node->kind); return CM_SCRIPT_RAN;
  }
}

} // namespace

int cm_exec_script(cmop deal, scrhdlp h) {
  if (!h) {
    cm_set_error(deal, "CM_EVAL_SCRIPT: Null script handle");
    return 1;
  }
  cm_clean_dataval(deal, &h->retval);
  // STATIC variables keep their values from one run to the next; the others start each run from
  // init_value. Arguments are not reset, because cm_call_script_function fills them before this
  // run.
  for (scrvar *v : h->varrecs)
    if (!v->is_static) cm_set_dataval(deal, &v->value, nullptr, v->init_value);
  cm_exec_script_node(deal, h, h->top_node);
  return 0;
}

// The first status other than CM_SCRIPT_RAN ends the list. For a RETURN in an IF within a WHILE,
// the IF passes 1 up, the loop stops, after_loop leaves the 1 alone and the outer list stops too.
// An empty list gives CM_SCRIPT_RAN.
int cm_exec_script_node(cmop deal, scrhdlp h, scriptnodep list) {
  int status = CM_SCRIPT_RAN;
  for (scriptnodep node = list; node && status == CM_SCRIPT_RAN; node = node->next)
    status = exec_one(deal, h, node);
  return status;
}

double cm_call_script_function(cmop deal, scrhdlp caller, int32_t number, exprp calling,
                               const double *args, int32_t nargs) {
  scrhdlp f = caller->fcns[static_cast<size_t>(number)];
  if (nargs != static_cast<int32_t>(f->args.size())) fatal(deal, "function # args not match");
  for (int32_t i = 0; i < nargs; ++i) cm_set_dataval(deal, &f->args[i], calling, args[i]);
  cm_exec_script(deal, f);
  return cm_get_dataval(deal, &f->retval, calling);
}

double cm_eval_script_expr(cmop deal, scrhdlp h, exprp e) {
  const double v = eval_expr_full(h, e, cmo_eval_script_symnames, cmo_eval_script_funcs, 1,
                                  cm_script_expr_errdie, nullptr, kFailedValue);
  // A string code from the evaluation is read through its own expression, so the text is turned
  // into the deal's shared code before it is compared or stored elsewhere. Plain numbers pass
  // unchanged.
  if (!cm_is_string_code(v)) return v;
  const char *text = parseval_num2qword(e, v);
  return text ? cm_thread_str2val(deal, text) : v;
}

double cm_eval_script_expr_or_series(cmop deal, scrhdlp h, scriptnodep node) {
  return node->series ? cm_eval_script_series(deal, h, node)
                      : cm_eval_script_expr(deal, h, node->expr);
}

double cm_eval_script_series(cmop deal, scrhdlp h, scriptnodep node) {
  // A function's own args are its parameters, so the pool and loan block must come from the
  // outermost script.
  scrhdlp top = cm_outermost_script(h);
  if (top->args.empty() || !top->args[0].v.p)
    fatal(deal, "Cannot evaluate SERIES because target pool is null.");
  const auto *block = top->args.size() > 1 ? static_cast<const mb *>(top->args[1].v.p) : nullptr;
  if (!block || !block->mb_workp)
    fatal(deal, "Script: Attempt to use timeseries, BUT pool work pointer unavailable");
  const mb_work_fixed &f = block->mb_workp->fx;
  int32_t p = f.w_per;
  if (node->series_start >= 1) {
    // A START date counts months from the date to the loan period's deal pay date.
    const int32_t d = addmo_yyyymmdd(deal->clock.coll_per1_paydate, f.w_per - 1);
    // Position 1 is the START month itself: with a first pay date in January and loan period 3, d
    // falls in March, and a START on the same day in January is 2 months back, giving position 3.
    p = modiff_yyyymmdd(d, node->series_start) + 1;
    if (p < 1)
      cm_errdief(deal, 0, "Script: Attempt to fetch value for %ld, but timeseries starts in %ld",
                 static_cast<long>(d), static_cast<long>(node->series_start));
  } else if (node->series_start == CM_SERIES_AGE) {
    // The loan's age in the period; before the period's date is known, one more.
    p = f.w_per + f.w_age - f.w_age_offset + (f.w_perdate == 0 ? 1 : 0);
    if (p < 1)
      cm_errdief(deal, 0,
                 "Script: Attempt to fetch value for age %d, but timeseries starts at age 0", p);
  }
  if (p < 1) return 0.0; // the error came back
  // Positions past the end repeat the last value: with 3 values, position 10 reads series[3]. Slot
  // 0 is unused, so p is the index as it stands.
  return node->series[std::min(p, node->nseries)];
}
