// The parts of a script that are no statements of their own: VAR declarations with their
// constant initial values, FUNCTION declarations (each into a function handle of its own), the
// expressions of a script, which also tell it the interest-rate indexes it depends on, and the
// SERIES values of PREPAYMENT assignments.
#include <cctype>
#include <cstring>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/items/zone_indrefs.h"
#include "deal/threads/thread_strings.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "symbols/scripts/script_callbacks.h"
#include "symbols/scripts/script_parse.h"
#include "symbols/scripts/script_values.h"

namespace {

// Parses the declarations and expressions of a script into its handle, keeping each name and its
// storage at the same position of parallel lists. A function gets a handle that starts with copies
// of the outer lists, adds its parameters and variables behind them, and has its body parsed
// against the result. Many faults are recorded as messages so that parsing can go on, but a SERIES
// with no values or too many is fatal.
constexpr int32_t kVarNameMax = 30;
constexpr int32_t kFcnNameMax = 20;
constexpr double kScriptTolerance = 1e-12;

void fatal(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, nullptr, nullptr);
}

// A NULL-terminated pointer list over the names, for the expression parser.
std::vector<const char *> name_pointers(const std::vector<std::string> &names) {
  std::vector<const char *> out;
  out.reserve(names.size() + 1);
  for (const std::string &n : names) out.push_back(n.c_str());
  out.push_back(nullptr);
  return out;
}

int32_t find_name(const std::vector<std::string> &names, const std::string &name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int32_t>(i);
  return -1;
}

// Defaces an inherited (or earlier) entry of the same name so that it can no longer match; a
// name the same handle declared already is reported first.
void shadow(cmop deal, scrhdlp h, std::vector<std::string> &names, int32_t inherited,
            const std::string &name, const char *duplicate_message) {
  const int32_t found = find_name(names, name);
  if (found < 0) return;
  // Positions below inherited were copied from the outer handle and may be hidden silently; one at
  // or beyond it was added to this handle itself.
  if (found >= inherited) cm_script_parserr(deal, h, duplicate_message);
  // Erasing the entry would shift those behind it away from their partners in vars or fcns. RATE
  // just becomes xATE and keeps its place.
  names[static_cast<size_t>(found)][0] = 'x';
}

// The length of the word at the cursor; a word longer than max is reported "<what> must be no
// longer than (max)", skipped, and -1 returned.
int32_t word_within(cmop deal, scrhdlp h, int32_t max, const char *what) {
  pars_skip_blanks(deal);
  const int32_t n = cm_scan_word(deal);
  if (n <= max) return n;
  const std::string message =
      std::string(what) + " must be no longer than (" + std::to_string(max) + ")";
  cm_script_parserr(deal, h, message.c_str());
  deal->rec_cursor += n;
  return -1;
}

// Reads a variable or parameter name; an empty name after a reported fault.
std::string cm_pars_script_varname(cmop deal, scrhdlp h) {
  const int32_t n = word_within(deal, h, kVarNameMax, "local variable");
  if (n < 0) return {};
  const std::string name(deal->rec_cursor, static_cast<size_t>(n));
  const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  if (!std::isalpha(first) && !is_other_symchr(first)) {
    cm_script_parserr(deal, h, "local variable must start with a letter");
    return {};
  }
  deal->rec_cursor += n;
  if (first == '#') cm_script_parserr(deal, h, "local variable may not start with #");
  // Only a V with exactly one digit is caught: V7 is reported, V12 is not.
  if (name.size() == 2 && name[0] == 'V' && std::isdigit(static_cast<unsigned char>(name[1])))
    cm_script_parserr(deal, h, "local variable may not be V0 - V9");
  return name;
}

scrvar *cm_add_script_varname(cmop deal, scrhdlp h, int32_t type, const std::string &name) {
  shadow(deal, h, h->symnames, h->n_inherited_syms, name,
         "multiple declaration of local variable not allowed");
  // Each record is allocated on its own, so the pointer put into vars stays valid as varrecs
  // grows; function handles copy these pointers.
  auto *v = new scrvar;
  v->value.type = type;
  h->varrecs.push_back(v);
  h->symnames.push_back(name);
  h->vars.push_back(&v->value);
  return v;
}

// A constant expression (numbers, quoted strings, operators, built-in functions) evaluated at
// once; 0 and no expression after a recorded error.
double cm_pars_constant(cmop deal, exprp *out) {
  // Empty name lists leave the parser no symbol or user function to match, which is what limits
  // the expression to constants.
  static const char *const kNoNames[] = {nullptr};
  exprp e = nullptr;
  double value = 0.0;
  const bool recovered = cm_script_recovered(deal, [&] {
    e = cm_pars_expr_full(deal, kNoNames, kNoNames, 1, 0, 0);
    value = cm_eval_expr(deal, e);
  });
  if (recovered) {
    // If the evaluation failed, e already holds a parsed expression, which is released here; the
    // caller's *out is not touched.
    free_expr_slot(e);
    return 0.0;
  }
  if (out)
    *out = e;
  else
    free_expr_unlink(e);
  return value;
}

// The kind of the value must agree with the declared type, or a fault is recorded. A static
// variable gets its value right here; for any other, only init_value and init_expr are kept.
void initial_value(cmop deal, scrhdlp h, scrvar *v, bool is_static) {
  v->is_static = is_static ? 1 : 0;
  v->init_value = cm_pars_constant(deal, &v->init_expr);
  const bool text = cm_is_string_code(v->init_value) && cm_thread_val2str(deal, v->init_value);
  if (text && v->value.type != CM_DATAVAL_STRING)
    cm_script_parserr(deal, h, "bad initial value - number expected");
  else if (!text && v->value.type == CM_DATAVAL_STRING)
    cm_script_parserr(deal, h, "bad initial value - string expected");
  else if (is_static)
    cm_set_dataval(deal, &v->value, nullptr, v->init_value);
}

// Chains the new handle to the tail of h's functions, which keeps them in order of declaration.
// This happens before any parsing, so a function with a faulty declaration is linked too.
scrhdlp cm_alloc_fcn_scrhdlp(cmop deal, scrhdlp h) {
  auto *f = new scrhdl;
  scrhdlp *tail = &h->first_fcn;
  while (*tail) tail = &(*tail)->next_fcn;
  *tail = f;
  f->outer = h;
  f->deal = deal;
  f->ocmop = h->ocmop;
  f->symnames = h->symnames;
  // Copies the pointers, not the values, so the function works on the outer variables themselves.
  // Variables the outer script declares later are not in this list.
  f->vars = h->vars;
  f->fcnnames = h->fcnnames;
  f->fcns = h->fcns;
  f->pars_hook = h->pars_hook;
  f->exec_hook = h->exec_hook;
  f->list_hook = h->list_hook;
  f->symhandler = h->symhandler;
  f->funchandler = h->funchandler;
  f->script_symlist = h->script_symlist;
  f->script_nsymlist = h->script_nsymlist;
  f->script_funclist = h->script_funclist;
  f->script_nfunclist = h->script_nfunclist;
  f->parent = h->parent;
  f->deal_nsyms = h->deal_nsyms;
  f->deal_nfcns = h->deal_nfcns;
  // Must be taken after the copies and before parameters are added. With 4 inherited names at
  // positions 0 to 3, the second parameter gets position 5 and counts as the function's own.
  f->n_inherited_syms = static_cast<int32_t>(f->symnames.size());
  f->n_inherited_fcns = static_cast<int32_t>(f->fcnnames.size());
  return f;
}

void cm_add_script_function(cmop deal, scrhdlp h, scrhdlp f) {
  const std::string name = f->name;
  shadow(deal, h, h->fcnnames, h->n_inherited_fcns, name,
         "multiple declaration of a function not allowed");
  h->fcnnames.push_back(name);
  h->fcns.push_back(f);
}

void function_parameters(cmop deal, scrhdlp f) {
  // Faults in the parameter list are recorded on the outer script, as the function's own trap
  // opens only with its body.
  pars_exact_script(deal, f->outer, "(");
  if (pars_peek_char(deal, ')')) return;
  do {
    cm_script_maybe_rdrec(deal, f->outer);
    const int32_t type = cm_pars_dataval_type(deal);
    if (type < 0) cm_script_parserr(deal, f->outer, "function arg type expected");
    const std::string name = cm_pars_script_varname(deal, f->outer);
    f->args.push_back(cm_dataval{type, {}, 0});
    f->symnames.push_back(name);
    f->vars.push_back(&f->args.back());
  } while (pars_maybe_char(deal, ','));
}

// Moves the function's messages, in order, to its script's.
void hand_messages_up(scrhdlp h, scrhdlp f) {
  h->errmsgs.insert(h->errmsgs.end(), f->errmsgs.begin(), f->errmsgs.end());
  f->errmsgs.clear();
}

// The function's body under a trap of its own, so that its messages go to the function first.
void function_body(cmop deal, scrhdlp h, scrhdlp f) {
  // Declared before the trap and so destroyed after it: the messages move up once the trap has
  // closed, also when an exception leaves the body.
  struct messages_up {
    scrhdlp h, f;
    ~messages_up() { hand_messages_up(h, f); }
  } up{h, f};
  const cm_script_trap_scope trap(deal, f);
  cm_pars_script_node(deal, f, &f->top_node, 0, 0);
  if (cm_script_must_return(f) && !cm_script_properly_returned(deal, f, f->top_node)) {
    const std::string message =
        std::string("not all paths of function ") + f->name + " contain return statement";
    cm_script_parserr(deal, f, message.c_str());
  }
}

} // namespace

int32_t cm_pars_dataval_type(cmop deal) {
  for (int32_t t = 0; cm_dataval_type_list[t]; ++t)
    if (pars_maybe_token(deal, cm_dataval_type_list[t])) return t;
  return -1;
}

// One type serves the whole comma list, and each name may carry its own initial value.
void cm_pars_script_define_var(cmop deal, scrhdlp h) {
  pars_skip_blanks(deal);
  const bool is_static = pars_maybe_len(deal, "STATIC") > 0;
  const int32_t type = cm_pars_dataval_type(deal);
  if (type < 0) cm_script_parserr(deal, h, "unknown variable type");
  do {
    cm_script_maybe_rdrec(deal, h);
    const std::string name = cm_pars_script_varname(deal, h);
    scrvar *v = cm_add_script_varname(deal, h, type, name);
    if (pars_maybe_char(deal, '=')) initial_value(deal, h, v, is_static);
  } while (pars_maybe_char(deal, ','));
  pars_exact_script(deal, h, ";");
}

void cm_pars_script_function(cmop deal, scrhdlp h) {
  scrhdlp f = cm_alloc_fcn_scrhdlp(deal, h);
  f->ret_type = cm_pars_dataval_type(deal);
  if (f->ret_type < 0) {
    cm_script_parserr(deal, h, "unknown function return type");
    f->ret_type = CM_RET_TYPE_UNDECLARED;
  }
  if (word_within(deal, h, kFcnNameMax, "function name") >= 0)
    cm_pars_word(deal, f->name, kFcnNameMax, 0);
  cm_script_maybe_rdrec(deal, h);
  function_parameters(deal, f);
  pars_exact_script(deal, h, ")");
  cm_script_maybe_rdrec(deal, h);
  // Each record without the brace costs one message and is skipped. The brace is only peeked at
  // and stays for the parse of the body.
  while (!pars_peek_char(deal, '{')) {
    cm_script_parserr(deal, h, "unknown function declaration - \"{\" expected");
    cm_script_skip_record(deal);
    cm_script_maybe_rdrec(deal, h);
  }
  // f copied the function names before this call, so its body is parsed with the functions
  // declared earlier but without this new entry.
  cm_add_script_function(deal, h, f);
  function_body(deal, h, f);
}

// Returns null after a recorded error, with the record skipped, so callers must be ready for a
// missing expression.
exprp cm_pars_script_expr(cmop deal, scrhdlp h) {
  exprp e = nullptr;
  bool closed = false;
  const bool recovered = cm_script_recovered(deal, [&] {
    cmo_zone_indref_frame zone(deal);
    const std::vector<const char *> syms = name_pointers(h->symnames);
    const std::vector<const char *> fcns = name_pointers(h->fcnnames);
    e = cm_pars_expr_full(deal, syms.data(), fcns.data(), 1, 0, 0);
    expr_set_info(e, kScriptTolerance, nullptr, cm_script_expr_errdie);
    // Must come before the optimiser, which may call cmo_eval_script_funcs, and that finds its
    // script through this pointer.
    parseval_set_sysp(e, h, &deal->ctx);
    optimize_expr2(h, e, nullptr, nullptr, cmo_eval_script_funcs);
    if (!deal->cmo_indrefs.empty()) {
      // An index used inside a function counts for the whole script, so the flags sit on the
      // outermost handle. The zeroed array is created at the first reference; indexes outside its
      // range are passed over.
      scrhdlp top = cm_outermost_script(h);
      if (!top->indexdeps) top->indexdeps = new uint8_t[CM_SCRIPT_INDEXDEPS]();
      for (const indref &r : deal->cmo_indrefs)
        if (r.index >= 0 && r.index < CM_SCRIPT_INDEXDEPS) top->indexdeps[r.index] = 1;
    }
    zone.close();
    closed = true;
  });
  if (!recovered) return e;
  if (!closed) free_expr_slot(e);
  cm_script_skip_record(deal);
  return nullptr;
}

void cm_pars_script_series(cmop deal, scrhdlp h, scriptnodep node) {
  node->series = new double[CM_SERIES_SLOTS]();
  pars_skip_blanks(deal);
  // Without START or AGE, series_start keeps the value the node came with.
  if (pars_maybe_len(deal, "START"))
    node->series_start = pars_date_chk_errlevel(deal, 0);
  else if (pars_maybe_len(deal, "AGE"))
    node->series_start = CM_SERIES_AGE;
  int32_t stored = 0;
  if (!pars_maybe_char(deal, ';')) {
    for (;;) {
      pars_skip_blanks(deal);
      if (pars_maybe_len(deal, "XEND")) {
        pars_maybe_char(deal, ';');
        break;
      }
      if (cm_script_maybe_continue_on_next_record(deal)) {
        cm_script_rdrec(deal, h);
        continue;
      }
      const double value = pars_dbl(deal);
      pars_skip_blanks(deal);
      const int32_t times = pars_maybe_token(deal, "FOR") ? pars_longint(deal) : 1;
      for (int32_t i = 0; i < times; ++i) {
        // Tested before the store, so exactly CM_SERIES_MAX values are accepted; the array needs
        // one slot more, because position 0 is not filled.
        if (stored == CM_SERIES_MAX)
          fatal(deal, "Script:  SERIES followed by too many timeseries vals");
        // Values start at position 1. For "5 FOR 3 6;" positions 1 to 3 get 5, position 4 gets 6
        // and nseries becomes 4. A count of zero or less stores nothing.
        node->series[++stored] = value;
      }
      if (pars_maybe_char(deal, ';')) break;
    }
  }
  node->nseries = stored;
  if (stored == 0) fatal(deal, "Script:  SERIES followed by no timeseries vals");
}
