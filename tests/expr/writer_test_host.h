// A host for the second expression instance's tests: the symbols and host functions of the
// expression test host, callbacks that write their names in the writing mode and give balance
// orders in the analysis, and helpers that write or analyse a formula in one call.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "expr/expr_handle.h"
#include "expr/second_instance.h"
#include "expr/expr_test_host.h"

namespace writer_test {

// Symbols A=0, B=1, X=2, Y=3, S=4 (a string), BAL=5 (the asset balance); the host values of
// expr_test::host go by the same numbers. No host function shadows a built-in.
inline const char *const symnames[] = {"A", "B", "X", "Y", "S", "BAL", nullptr};
// F=0 (sum of its arguments), G=1 (the argument count).
inline const char *const fcnnames[] = {"F", "G", nullptr};
constexpr int32_t kBal = 5;

// In the writing mode: the symbol's name into host_text, then its value. In the analysis: the
// order 1 for BAL, 0 for every other symbol (logged as "O<n>"). Otherwise (a host call's
// arguments): the value.
inline double sym_cb(void *cbarg, int32_t symno, int32_t back) {
  expr_header *hdr = expr_header_of(static_cast<exprp>(cbarg));
  if (hdr->flags == EXPR_FLAGS_WRITING) {
    std::strcpy(hdr->host_text, symnames[symno]);
  } else if (hdr->flags & EXPR_FLAG_BALANCE_ORDER) {
    expr_test::the_host(cbarg, true)->log.push_back("O" + std::to_string(symno));
    return symno == kBal ? 1 : 0;
  }
  return expr_test::sym_cb(cbarg, symno, back);
}

// In the writing mode: "NAME(" the argument texts separated by "," ")" into host_text, then the
// call's value. In the analysis the "order" is the sum of the argument values, so that a test
// sees the values the host was given.
inline double fcn_cb(void *cbarg, int32_t fcnno, double *args, int32_t nargs, int32_t z1,
                     int32_t z2) {
  expr_header *hdr = expr_header_of(static_cast<exprp>(cbarg));
  if (hdr->flags == EXPR_FLAGS_WRITING) {
    std::string text = std::string(fcnnames[fcnno]) + "(";
    for (int32_t i = 0; i < nargs; ++i) text += (i ? "," : "") + std::string(hdr->arg_texts[i]);
    text += ")";
    std::strcpy(hdr->host_text, text.c_str());
  }
  return expr_test::fcn_cb(cbarg, fcnno, args, nargs, z1, z2);
}

inline exprp parse(const char *text, std::string *message = nullptr) {
  char msg[EXPR_MSG_MAX + 1] = "";
  int32_t pos = 0;
  exprp e = pars_expr_full(text, symnames, fcnnames, msg, &pos, text, nullptr, nullptr);
  if (message) *message = msg;
  return e;
}

// The outcome of one write.
struct written {
  int32_t result = -1;
  std::string text;
  std::string errors; // messages given to the error callback, joined by "|"
};

inline written write(exprp e, expr_test::host *h, int32_t size = EXPR_MSG_MAX + 1) {
  written out;
  // Exactly the size given, so that a write past its end is caught by the address sanitizer.
  std::vector<char> buffer(static_cast<size_t>(size), '\x7f');
  expr_set_info(e, -1, nullptr, expr_test::err_cb);
  out.result = parseval_expr_write(h, e, buffer.data(), size, sym_cb, fcn_cb);
  if (!buffer.empty()) out.text = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
  for (const std::string &m : h->errors) out.errors += (out.errors.empty() ? "" : "|") + m;
  return out;
}

// Parses and writes a formula with a fresh host.
inline written write(const char *formula, int32_t size = EXPR_MSG_MAX + 1) {
  expr_test::host h;
  exprp e = parse(formula);
  if (!e) return {};
  written out = write(e, &h, size);
  free_expr_unlink(e);
  return out;
}

} // namespace writer_test
