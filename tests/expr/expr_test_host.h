// A small host of the expression tests' own: a few symbols and host functions with values the
// tests set, callbacks that log what the language asks for, and helpers that parse and evaluate
// a formula in one call.
#pragma once

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"

namespace expr_test {

// Host symbols: A=0, B=1, X=2, Y=3, S=4 (a string), INT_SYM=5.
inline const char *const symnames[] = {"A", "B", "X", "Y", "S", "INT_SYM", nullptr};
// Host functions: F=0 (sum of its args), G=1 (the arg count), SUM=2 (host SUM: 1000 + args),
// THROWS=3 (raises a host exception), MAX=4 (never called: the built-in wins), WARN=5.
inline const char *const fcnnames[] = {"F", "G", "SUM", "THROWS", "MAX", "WARN", nullptr};

// The exception a host raises from inside a callback, standing in for a deal error.
struct host_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct host {
  std::map<int32_t, double> values{{0, 1}, {1, 2}, {2, 10}, {3, 20}, {5, 7}};
  std::string string_symbol = "ABCDEFG";
  std::vector<std::string> log;      // "S<n>@<back>" and "F<n>(<count>)" per callback
  std::vector<double> assigned;      // values stored through :=
  std::vector<std::string> warnings; // texts passed to the warning function
  std::vector<std::string> errors;   // messages given to the error callback
  std::map<int32_t, double> history; // symbol values back in time: key symno * 100 + k
};

inline host *the_host(void *cbarg, bool with_handle) {
  return static_cast<host *>(with_handle ? parseval_ufcn_sysp(static_cast<exprp>(cbarg)) : cbarg);
}

// Symbol callback for evaluations started with the pass-handle option.
inline double sym_cb(void *cbarg, int32_t symno, int32_t back) {
  auto handle = static_cast<exprp>(cbarg);
  host *h = the_host(cbarg, true);
  h->log.push_back("S" + std::to_string(symno) + "@" + std::to_string(back));
  double v = 0;
  if (parseval_assign_val(handle, &v, nullptr)) {
    h->assigned.push_back(v);
    h->values[symno] = v;
    return v;
  }
  if (symno == 4) return parseval_qword2num(handle, h->string_symbol.c_str(), 1);
  if (back > 0) return h->history[symno * 100 + back];
  return h->values[symno];
}

inline double fcn_cb(void *cbarg, int32_t fcnno, double *args, int32_t nargs, int32_t, int32_t) {
  auto handle = static_cast<exprp>(cbarg);
  host *h = the_host(cbarg, true);
  h->log.push_back("F" + std::to_string(fcnno) + "(" + std::to_string(nargs) + ")");
  double v = 0;
  if (parseval_assign_val(handle, &v, nullptr)) {
    h->assigned.push_back(v);
    return v + 0.5;
  }
  double sum = 0;
  for (int32_t i = 0; i < nargs; ++i) sum += args[i];
  switch (fcnno) {
  case 0: return sum;
  case 1: return nargs;
  case 2: return 1000 + sum;
  case 3: throw host_error("host failure inside a callback");
  case 5: {
    const char *text = parseval_num2qword(handle, args[0]);
    h->warnings.emplace_back(text ? text : "(not a string)");
    return 0;
  }
  default: return -1;
  }
}

inline void err_cb(void *where, const char *message) {
  auto handle = static_cast<exprp>(where);
  the_host(handle, true)->errors.emplace_back(message);
}

inline exprp parse(const char *text, std::string *message = nullptr, int32_t *pos = nullptr) {
  char msg[EXPR_MSG_MAX + 1] = "";
  int32_t p = -99;
  exprp e = pars_expr_full(text, symnames, fcnnames, msg, &p, text, nullptr, nullptr);
  if (message) *message = msg;
  if (pos) *pos = p;
  return e;
}

// The outcome of parsing and evaluating a formula once with a fresh host.
struct outcome {
  bool parsed = false;
  double value = 0;
  std::string text; // the string a qword result stands for, or empty
  bool is_string = false;
  std::string message; // the parse or evaluation message
};

inline outcome run(const char *formula, host *h = nullptr) {
  host local;
  if (!h) h = &local;
  outcome out;
  exprp e = parse(formula, &out.message);
  if (!e) return out;
  out.parsed = true;
  char msg[EXPR_MSG_MAX + 1] = "";
  out.value = eval_expr_full(h, e, sym_cb, fcn_cb, 1, nullptr, msg, -999);
  out.message = msg;
  if (const char *t = parseval_num2qword(e, out.value)) {
    out.is_string = true;
    out.text = t;
  }
  free_expr_unlink(e);
  return out;
}

} // namespace expr_test
