// Random and mutated formulas driven through every input surface of the expression language:
// the tokenizer and parser (pars_expr_full on texts built from the grammar, then mutated, on raw
// bytes with bytes above 127 and line feeds, on keep texts that differ from the parsed text, and
// on nesting far beyond reason), evaluation of what parses under host values that provoke
// overflow, NaN and out-of-range conversions, every built-in under extreme arguments, the
// optimiser, the two analyses and the balance-order analysis, the formula writer (whole and
// into small buffers) and the string-table calls a host makes with its own texts and numbers.
// Seeds are fixed, so a failure repeats.
//
// What is checked: every outcome is a result or a clean error of the language's own path (a
// failed parse returns no expression, a message and a position inside the text, and leaves
// nothing allocated; a failed evaluation returns the default with a message and tells the error
// callback once); every block goes back through the caller's hooks with its size; an evaluation
// repeated gives the same result; a symbol or host function the evaluation asked for is one
// sym_in_expr finds; a linear form found evaluates as a * X + b * Y; a written text that fits
// parses again. For formulas whose arithmetic never meets a constant operand the optimised tree
// evaluates to the same result bit for bit (the optimiser then only folds constant subtrees,
// with the same evaluators), and where it does meet constants, which the optimiser moves and
// merges, to the same value up to rounding. For formulas whose literals are written as the
// writer writes numbers, the written text parses into a tree that evaluates to the same result
// bit for bit. Crashes, leaks and undefined behaviour are left to the sanitizers of the build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "expr/second_instance.h"
#include "expr/expr_test_host.h"
#include "support/tracking_hook.h"
#include "expr/writer_test_host.h"

namespace {

using expr_test::host;
using writer_test::fcnnames;
using writer_test::symnames;

constexpr double kDefault = -987.25;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kSymbols = 6;   // A B X Y S BAL
constexpr int32_t kFunctions = 2; // F G

// Host values for the symbols A, B, X, Y and BAL (S is always a string).
struct value_set {
  double a, b, x, y, bal;
  const char *reason;
};
const value_set value_sets[] = {
    {0, 0, 0, 0, 0, "zeros: divisions by zero, logs of zero, 0 ^ 0"},
    {1, 2, 10, 20, 7, "ordinary values"},
    {-1, -2.5, -1e308, 1e308, -7, "negatives and the ends of the double range"},
    {kNaN, kInf, -kInf, 1e-300, 2147483648.0, "NaN, infinities, a tiny value, 2^31"},
    {20240131, 4, 20230101, 12, 3e9, "dates, frequencies and a count beyond 32 bits"},
    {0.5, -0.5, 4.496e-23, 1e32, -2147483649.0, "halves, a qword-looking number, -2^31 - 1"},
};

void set_values(host &h, const value_set &v) {
  h.values = {{0, v.a}, {1, v.b}, {2, v.x}, {3, v.y}, {5, v.bal}};
  for (int32_t s : {0, 1, 2, 3, 5})
    for (int32_t k = 1; k < 4; ++k)
      h.history[s * 100 + k] = h.values[s] * k;
}

// ---- Formula texts ----

// Builds formula texts from the grammar. In strict mode every literal is written as the writer
// writes it ("%.12g", strings without a double quote) and + - * / never get a constant operand,
// so that the optimiser and the writer must give back exactly the same values.
class formula_maker {
public:
  formula_maker(std::mt19937 &rng, bool strict) : rng_(rng), strict_(strict) {}

  std::string any(int depth) { return pick(2) ? variable(depth) : constant(depth); }

  // A sub-formula that cannot fold into a number: it holds a symbol wherever folding looks.
  std::string variable(int depth) {
    if (depth <= 0) return symbol();
    switch (pick(8)) {
    case 0: return symbol();
    case 1: return "(" + variable(depth - 1) + pick_of(arith_ops) + variable(depth - 1) + ")";
    case 2:
      return pick(2) ? "(" + variable(depth - 1) + pick_of(other_ops) + any(depth - 1) + ")"
                     : "(" + any(depth - 1) + pick_of(other_ops) + variable(depth - 1) + ")";
    case 3: return std::string(pick_of(unary_ops)) + "(" + variable(depth - 1) + ")";
    case 4:
      return "(IF " + variable(depth - 1) + " THEN " + any(depth - 1) + " ELSE " + any(depth - 1) +
             ")";
    case 5: return call(depth, true);
    case 6: return "(" + symbol() + " := " + any(depth - 1) + ")";
    default: return "(" + variable(depth - 1) + ")";
    }
  }

  std::string constant(int depth) {
    if (depth <= 0) return literal();
    switch (pick(6)) {
    case 0:
    case 1: return literal();
    case 2:
      return "(" + constant(depth - 1) + (pick(2) ? pick_of(arith_ops) : pick_of(other_ops)) +
             constant(depth - 1) + ")";
    case 3: return std::string(pick_of(unary_ops)) + "(" + constant(depth - 1) + ")";
    case 4:
      return "(IF " + constant(depth - 1) + " THEN " + constant(depth - 1) + " ELSE " +
             constant(depth - 1) + ")";
    default: return call(depth, false);
    }
  }

  // A call with a count of arguments within the function's bounds (strict) or any count.
  std::string call(int depth, bool with_variable) {
    std::string name;
    int32_t lo = 0, hi = 4;
    if (pick(4) == 0) {
      name = fcnnames[pick(kFunctions)];
    } else {
      int32_t no = pick(EXPR_N_BUILTINS);
      if (no == BUILTIN_INT || left_out(no)) no = 0;
      name = funcnames[static_cast<size_t>(no)];
      const builtin_arity a = builtin_args(no);
      lo = a.min_args;
      hi = a.max_args < 5 ? a.max_args : 5;
    }
    int32_t n = strict_ ? lo + pick(hi - lo + 1) : pick(7);
    if (with_variable && n == 0) n = 1;
    const int32_t var_at = pick(n > 0 ? n : 1);
    std::string text = name + "(";
    for (int32_t i = 0; i < n; ++i) {
      if (i) text += ", ";
      text += with_variable && i == var_at ? variable(depth - 1) : any(depth - 1);
    }
    return text + ")";
  }

  std::string symbol() {
    if (strict_ || pick(6)) return symnames[pick(kSymbols)];
    static const char *const odd[] = {"Q",
                                      "a",
                                      "bal",
                                      "x%",
                                      "_A1",
                                      "#N",
                                      "@P",
                                      "MIN",
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZABC",
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD",
                                      "F",
                                      "$"};
    return odd[pick(static_cast<int32_t>(std::size(odd)))];
  }

  std::string literal() {
    switch (pick(6)) {
    case 0: return string_literal();
    case 1: {
      const char c = printable_char();
      return c == '\'' ? "'x'" : std::string("'") + c + "'";
    }
    default: return strict_ ? canonical_number() : loose_number();
    }
  }

private:
  static constexpr const char *arith_ops[] = {" + ", " - ", " * ", " / "};
  static constexpr const char *other_ops[] = {
      " ^ ",  " < ",  " > ",  " <= ", " >= ", " == ", " <> ", " AND ",
      " OR ", " && ", " || ", " eq ", " NE ", " Lt ", " GE "};
  static constexpr const char *unary_ops[] = {"-", "+", "NOT "};

  // Built-ins left out of random calls. MOVAVG asks the host once per period back, and a count
  // of billions, which random values give, is billions of calls. The strict formulas,
  // evaluated under every value set, also leave out the two built-ins whose work grows with an
  // argument: STRLPAD (a width of a hundred million is that many bytes) and NEXT_PAYDATE (a
  // month step for every month between the two dates).
  bool left_out(int32_t no) const {
    if (strict_ && (no == 39 || no == 52)) return true;
    return no == BUILTIN_MOVAVG;
  }

  int32_t pick(int32_t n) { return static_cast<int32_t>(rng_() % static_cast<uint32_t>(n)); }
  template <size_t N> const char *pick_of(const char *const (&list)[N]) {
    return list[pick(static_cast<int32_t>(N))];
  }

  char printable_char() {
    const int32_t k = pick(100);
    if (k < 5) return static_cast<char>(0x80 + pick(128)); // above 127
    if (k < 8) return '\n';
    return static_cast<char>(' ' + pick(95));
  }

  std::string string_literal() {
    std::string s = "\"";
    const int32_t n = pick(12);
    for (int32_t i = 0; i < n; ++i) {
      const char c = printable_char();
      s += c == '"' ? 'q' : c;
    }
    return s + "\"";
  }

  // A non-negative number written with "%.12g", the writer's own notation, so that writing
  // it again gives the same text and reading it again the same double.
  std::string canonical_number() {
    double v = 0;
    switch (pick(5)) {
    case 0: v = pick(1000); break;
    case 1: v = pick(100000) / 64.0; break;
    case 2: v = std::ldexp(static_cast<double>(rng_()), -pick(60)); break;
    case 3: v = std::pow(10.0, pick(60) - 28); break;
    default: v = 20200101 + pick(100000); break;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", v);
    return text;
  }

  // Any notation: points, exponent marks with signs and blanks, suffixes, long digit runs and
  // exponents out of range.
  std::string loose_number() {
    static const char *const forms[] = {
        "0",     "12.5%", "1.5K", "2M",    ".5",     "3e-2",       "2E 3",   "1d5",
        "10e31", "20e31", "1e40", "1e-40", "1e-320", "1.2.3",      "1E2E3",  "5KM",
        "..",    "1.",    "1e",   "1e+",   "7%%",    "1e99999999", "0.0001", "4.5e-23"};
    if (pick(3)) return forms[pick(static_cast<int32_t>(std::size(forms)))];
    std::string s(static_cast<size_t>(1 + pick(pick(5) ? 20 : 400)), '9');
    for (char &c : s)
      c = static_cast<char>('0' + pick(10));
    if (pick(2)) s.insert(static_cast<size_t>(pick(static_cast<int32_t>(s.size()))), ".");
    return s;
  }

  std::mt19937 &rng_;
  bool strict_;
};

// Damages a text in a few places: deletes, inserts, replaces, cuts and repeats characters.
std::string mutate(std::mt19937 &rng, std::string s) {
  static const char alphabet[] = "()()\"\"''',,;.:=<>&|!+-*/^ eEdDkKmM%#$@_09AXSFIF\n\t\x01\x7f";
  auto pick = [&](size_t n) { return n ? rng() % n : 0; };
  const int32_t rounds = 1 + static_cast<int32_t>(pick(4));
  for (int32_t r = 0; r < rounds; ++r) {
    const size_t at = pick(s.size() + 1);
    char c = alphabet[pick(sizeof alphabet - 1)];
    if (pick(8) == 0) c = static_cast<char>(0x80 + pick(128));
    switch (pick(6)) {
    case 0:
      if (at < s.size()) s.erase(at, 1 + pick(3));
      break;
    case 1: s.insert(at, 1, c); break;
    case 2:
      if (at < s.size()) s[at] = c;
      break;
    case 3: s.resize(at); break;
    case 4: s.insert(at, s.substr(at, pick(8))); break;
    default: s.insert(at, pick(2) ? " IF " : " THEN 1 ELSE "); break;
    }
  }
  return s;
}

// An allocator hook that keeps the live blocks with their sizes. A release must name the size
// the block was allocated with, or 0 where the caller no longer knows it (the allocation
// protocol allows that); any other size is a mismatch.
struct size_tracker : TrackingHook {
  size_tracker() { zero_size_is_unknown = true; }
};

// ---- Outcomes ----

struct parsed {
  exprp e = nullptr;
  std::string message;
  int32_t pos = 0;
};

parsed parse(const std::string &text, orvexsysp caller = nullptr) {
  parsed p;
  char msg[EXPR_MSG_MAX + 1] = "";
  p.e =
      pars_expr_full(text.c_str(), symnames, fcnnames, msg, &p.pos, text.c_str(), nullptr, caller);
  p.message = msg;
  return p;
}

// Checks the contract of one parse: an expression that ends inside the text, or none with a
// message and the position of the offending token.
void check_parse(const std::string &text, const parsed &p) {
  const auto len = static_cast<int32_t>(text.size());
  if (!p.e) {
    EXPECT_FALSE(p.message.empty()) << text;
    EXPECT_GE(p.pos, 0) << text;
    EXPECT_LE(p.pos, len) << text;
    return;
  }
  EXPECT_TRUE(p.pos == -1 || (p.pos >= 1 && p.pos <= len + 1)) << text << " at " << p.pos;
  const char *kept = p.e;
  EXPECT_LE(std::strlen(kept), text.size()) << text;
  EXPECT_EQ(std::strncmp(kept, text.c_str(), std::strlen(kept)), 0) << text;
  EXPECT_NE(expr_header_of(p.e)->root, nullptr) << text;
}

struct result {
  bool error = false;
  std::string message;
  double value = 0;
  bool is_string = false;
  std::string text;
  std::vector<std::string> log;
};

// One evaluation with a fresh host holding the given values. Evaluated twice in a row (unless
// asked for once), the expression must give the same result both times.
result evaluate(exprp e, const value_set &v, bool twice = true) {
  result out;
  for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
    host h;
    set_values(h, v);
    char msg[EXPR_MSG_MAX + 1] = "";
    expr_set_info(e, -1, nullptr, expr_test::err_cb);
    parseval_set_sysp(e, &h, nullptr);
    const double value =
        eval_expr_full(&h, e, writer_test::sym_cb, writer_test::fcn_cb, 1, nullptr, msg, kDefault);
    result r;
    r.message = msg;
    r.error = msg[0] != '\0';
    r.value = value;
    if (const char *t = parseval_num2qword(e, value)) {
      r.is_string = true;
      r.text = t;
    }
    r.log = h.log;
    if (r.error) {
      EXPECT_EQ(std::memcmp(&value, &kDefault, sizeof value), 0) << e << ": " << msg;
      EXPECT_EQ(h.errors.size(), 1u) << e << ": " << msg;
      if (!h.errors.empty()) {
        EXPECT_EQ(h.errors[0], r.message) << e;
      }
    } else {
      EXPECT_TRUE(h.errors.empty()) << e << ": " << (h.errors.empty() ? "" : h.errors[0]);
    }
    if (pass == 0) {
      out = r;
    } else {
      EXPECT_EQ(r.error, out.error) << e << ": " << r.message << " / " << out.message;
      EXPECT_EQ(r.message, out.message) << e;
      EXPECT_EQ(r.is_string, out.is_string) << e;
      EXPECT_EQ(r.text, out.text) << e;
      if (!r.is_string && !(std::isnan(r.value) && std::isnan(out.value))) {
        EXPECT_EQ(std::memcmp(&r.value, &out.value, sizeof r.value), 0)
            << e << ": " << r.value << " / " << out.value;
      }
    }
  }
  parseval_set_sysp(e, nullptr, nullptr);
  return out;
}

// The same result: the same error, the same string text, or the same double bit for bit
// (any two NaNs being the same).
bool same(const result &a, const result &b) {
  if (a.error || b.error) return a.error == b.error && a.message == b.message;
  if (a.is_string || b.is_string) return a.is_string == b.is_string && a.text == b.text;
  if (std::isnan(a.value) && std::isnan(b.value)) return true;
  return std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

std::string show(const result &r) {
  if (r.error) return "error: " + r.message;
  if (r.is_string) return "\"" + r.text + "\"";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", r.value);
  return text;
}

// Host functions F and G may fold: neither has side effects.
const char optimizable[] = {1, 1};

// A check that lets a host call fold when its first constant argument is below 100.
double fold_check(void *, int32_t, double *args, int32_t nargs, int32_t, int32_t) {
  return nargs > 0 && args[0] < 100 ? 1 : 0;
}

exprp optimised_copy(const std::string &text, bool with_check = false) {
  parsed p = parse(text);
  if (!p.e) return nullptr;
  host h;
  expr_set_info(p.e, -1, nullptr, expr_test::err_cb);
  parseval_set_sysp(p.e, &h, nullptr);
  optimize_expr2(&h, p.e, with_check ? nullptr : optimizable, with_check ? fold_check : nullptr,
                 writer_test::fcn_cb);
  parseval_set_sysp(p.e, nullptr, nullptr);
  return p.e;
}

// Every symbol or host function the evaluation asked for is one sym_in_expr finds.
void check_dependencies(exprp e, const result &r) {
  for (int32_t s = 0; s < kSymbols; ++s) {
    const int32_t found = sym_in_expr(nullptr, e, s, -1, nullptr);
    EXPECT_TRUE(found == 0 || found == 1);
    const std::string asked = "S" + std::to_string(s) + "@";
    for (const std::string &entry : r.log) {
      if (entry.rfind(asked, 0) == 0) {
        EXPECT_EQ(found, 1) << e << ": symbol " << s;
      }
    }
  }
  for (int32_t f = 0; f < kFunctions; ++f) {
    const int32_t found = sym_in_expr(nullptr, e, -1, f, nullptr);
    const std::string asked = "F" + std::to_string(f) + "(";
    for (const std::string &entry : r.log) {
      if (entry.rfind(asked, 0) == 0) {
        EXPECT_EQ(found, 1) << e << ": function " << f;
      }
    }
  }
  EXPECT_EQ(sym_in_expr(nullptr, e, -1, -1, nullptr), 0) << e;
}

double symbol_value(const value_set &v, int32_t symno) {
  const double values[] = {v.a, v.b, v.x, v.y, 0, v.bal};
  return values[symno];
}

// A linear form found evaluates as a * X + b * Y (or b alone) with the same host values, to
// the evaluator's tolerance; forms with calls or the string symbol are not computed here.
void check_linear_form(exprp e, const value_set &v, const result &r) {
  int32_t group, x, x_call, x_fcn, y, y_call, y_fcn;
  double a, b;
  host h;
  expr_set_info(e, -1, nullptr, expr_test::err_cb);
  parseval_set_sysp(e, &h, nullptr);
  const int32_t linear =
      is_linear_axb_expr(e, &group, &a, &x, &x_call, &x_fcn, &y, &y_call, &y_fcn, &b);
  parseval_set_sysp(e, nullptr, nullptr);
  if (!linear || x_call || y_call || x == 4 || y == 4 || r.error || r.is_string) return;
  const double ax = x < 0 || a == 0 ? 0 : a * symbol_value(v, x);
  const double by = y < 0 ? b : (b == 0 ? 0 : b * symbol_value(v, y));
  const double expected = ax + by;
  if (std::isnan(expected) || std::isnan(r.value) || std::isinf(expected)) {
    EXPECT_EQ(std::isnan(expected), std::isnan(r.value)) << e << " = " << show(r);
    return;
  }
  const double scale = std::fabs(ax) + std::fabs(by) + 1e-300;
  EXPECT_LE(std::fabs(r.value - expected), 1e-9 * scale)
      << e << " = " << show(r) << ", a " << a << " b " << b;
}

// The balance-order analysis gives an order or fails through its own error path, and leaves
// the flags word as it found it.
void check_balance_order(exprp e, const value_set &v) {
  host h;
  set_values(h, v);
  expr_set_info(e, -1, nullptr, expr_test::err_cb);
  parseval_set_sysp(e, &h, nullptr);
  expr_header_of(e)->flags = static_cast<int16_t>(v.a > 0 ? EXPR_FLAG_ORDER_HIGHER : 0);
  char msg[EXPR_MSG_MAX + 1] = "";
  const double order = EVAL_BO_eval_expr_full(&h, e, writer_test::sym_cb, writer_test::fcn_cb, 1,
                                              nullptr, msg, kDefault);
  if (msg[0]) {
    EXPECT_EQ(std::memcmp(&order, &kDefault, sizeof order), 0) << e << ": " << msg;
    EXPECT_EQ(h.errors.size(), 1u) << e << ": " << msg;
  } else {
    EXPECT_TRUE(h.errors.empty()) << e;
  }
  expr_header_of(e)->flags = 0;
  parseval_set_sysp(e, nullptr, nullptr);
}

// The written text of an expression, or empty when the write failed.
writer_test::written write(exprp e, int32_t size) {
  host h;
  writer_test::written w = writer_test::write(e, &h, size);
  parseval_set_sysp(e, nullptr, nullptr);
  return w;
}

// A written number the parser refuses to read: a literal of plain digits may exceed the 1e32
// that exponent notation allows (and past 308 digits it is infinite), while the writer writes
// every number in "%.12g".
bool has_unreadable_number(const std::string &written) {
  if (written.find("inf") != std::string::npos || written.find("nan") != std::string::npos)
    return true;
  for (size_t at = written.find("e+"); at != std::string::npos; at = written.find("e+", at + 1))
    if (std::atoi(written.c_str() + at + 2) > 32) return true;
  return false;
}

// ---- The tests ----

TEST(MalformedFormulas, GrammarFormulasAndTheirMutations) {
  std::mt19937 rng(20261221);
  int32_t parsed_count = 0;
  for (int32_t round = 0; round < 2000; ++round) {
    formula_maker make(rng, false);
    std::string text = make.any(1 + static_cast<int>(rng() % 4));
    if (rng() % 3) text = mutate(rng, text);
    // Everything the expression allocates goes through the caller's hooks and comes back with
    // the size it was allocated with.
    size_tracker tracker;
    orvexsys_hooks hooks{size_tracker::fcn, &tracker};
    orvexsys caller{nullptr, nullptr, &hooks};
    parsed p = parse(text, &caller);
    check_parse(text, p);
    if (!p.e) {
      EXPECT_TRUE(tracker.live.empty()) << text;
      continue;
    }
    ++parsed_count;
    if (rng() % 16 == 0) expr_set_qword_options(p.e, 1);
    const value_set &v = value_sets[rng() % std::size(value_sets)];
    const result r = evaluate(p.e, v);
    check_dependencies(p.e, r);
    check_linear_form(p.e, v, r);
    check_balance_order(p.e, v);

    // The writer must never leave a text that does not fit its buffer, and a write it reports
    // as done holds the whole text.
    const writer_test::written whole = write(p.e, 4 * EXPR_MSG_MAX);
    const auto size = static_cast<int32_t>(rng() % 64);
    const writer_test::written w = write(p.e, size);
    EXPECT_TRUE(w.result == 0 || w.result == 1) << text;
    if (w.result == 0) {
      EXPECT_EQ(w.text, whole.text) << text;
    }
    if (size > 0) {
      EXPECT_LT(w.text.size(), static_cast<size_t>(size)) << text;
    }
    if (w.result == 0 && size > 0 && !has_unreadable_number(w.text)) {
      parsed again = parse(w.text);
      EXPECT_NE(again.e, nullptr) << text << " -> " << w.text << ": " << again.message;
      free_expr_unlink(again.e);
    }

    exprp o = optimised_copy(text, rng() % 2);
    ASSERT_NE(o, nullptr) << text;
    if (rng() % 16 == 0) expr_set_qword_options(o, 1);
    check_dependencies(o, evaluate(o, v));
    const writer_test::written wo = write(o, 4 * EXPR_MSG_MAX);
    if (wo.result == 0 && !has_unreadable_number(wo.text)) {
      parsed again = parse(wo.text);
      EXPECT_NE(again.e, nullptr) << text << " optimised -> " << wo.text << ": " << again.message;
      free_expr_unlink(again.e);
    }
    free_expr_unlink(o);
    free_expr_unlink(p.e);
    EXPECT_TRUE(tracker.live.empty()) << text << ": " << tracker.live.size() << " blocks left";
    EXPECT_EQ(tracker.size_mismatches, 0) << text;
  }
  EXPECT_GT(parsed_count, 200) << "the mutations should leave enough formulas that parse";
}

TEST(MalformedFormulas, RawBytes) {
  std::mt19937 rng(7);
  for (int32_t round = 0; round < 1500; ++round) {
    std::string text(rng() % 40, ' ');
    for (char &c : text) {
      c = static_cast<char>(1 + rng() % 255);
      if (rng() % 2) c = "AXS1.e+-*/()\"'<>=:&|"[rng() % 20];
    }
    parsed p = parse(text);
    check_parse(text, p);
    if (p.e) {
      evaluate(p.e, value_sets[rng() % std::size(value_sets)]);
      // Without callbacks a symbol or host call is an error of evaluation, not a crash.
      char msg[EXPR_MSG_MAX + 1] = "";
      expr_set_info(p.e, -1, nullptr, nullptr);
      const double v = eval_expr_full(nullptr, p.e, nullptr, nullptr, 0, nullptr, msg, kDefault);
      if (msg[0]) {
        EXPECT_EQ(std::memcmp(&v, &kDefault, sizeof v), 0) << text;
      }
      free_expr_unlink(p.e);
    }
  }
}

// Strict formulas: the optimiser only folds constant subtrees, and the writer writes every
// literal as it was given, so both must give back the very same results.
TEST(MalformedFormulas, OptimisedAndWrittenFormulasEvaluateTheSame) {
  std::mt19937 rng(314159);
  for (int32_t round = 0; round < 400; ++round) {
    formula_maker make(rng, true);
    const std::string text = make.variable(1 + static_cast<int>(rng() % 4));
    parsed p = parse(text);
    ASSERT_NE(p.e, nullptr) << text << ": " << p.message;
    EXPECT_EQ(p.pos, -1) << text;
    exprp o = optimised_copy(text);
    // The writer evaluates every part of the tree while it writes, so an error of evaluation
    // anywhere ends the write; it must then be reported.
    const writer_test::written w = write(p.e, EXPR_MSG_MAX + 1);
    parsed again;
    if (w.result == 0) {
      again = parse(w.text);
      EXPECT_NE(again.e, nullptr) << text << " -> " << w.text << ": " << again.message;
    } else {
      EXPECT_FALSE(w.errors.empty()) << text;
    }
    for (const value_set &v : value_sets) {
      const result r = evaluate(p.e, v, false);
      const result ro = evaluate(o, v, false);
      EXPECT_TRUE(same(r, ro)) << text << " with " << v.reason << ": " << show(r) << ", optimised "
                               << show(ro);
      if (!again.e) continue;
      const result rw = evaluate(again.e, v, false);
      EXPECT_TRUE(same(r, rw)) << text << " -> " << w.text << " with " << v.reason << ": "
                               << show(r) << ", written " << show(rw);
    }
    free_expr_unlink(again.e);
    free_expr_unlink(o);
    free_expr_unlink(p.e);
  }
}

// Sums, differences, products and quotients of symbols and small constants, which the
// optimiser reorders (constants move right, meet and merge): with small whole values the
// reordered tree gives the same value up to the rounding of a quotient.
TEST(MalformedFormulas, ReassociatedArithmeticKeepsItsValue) {
  std::mt19937 rng(1618);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  std::function<std::string(int)> term = [&](int depth) -> std::string {
    if (depth <= 0 || pick(4) == 0)
      return pick(2) ? std::string(1, "ABXY"[pick(4)]) : std::to_string(pick(10));
    static const char *const ops[] = {" + ", " - ", " * ", " / "};
    switch (pick(6)) {
    case 0: return "-" + term(depth - 1);
    case 1: return "(" + term(depth - 1) + ops[pick(4)] + term(depth - 1) + ")";
    case 2: return "SQRT(" + std::to_string(pick(30)) + ")" + ops[pick(4)] + term(depth - 1);
    case 3: return "(IF " + term(depth - 1) + " > 2 THEN " + term(depth - 1) + " ELSE 3)";
    default: return term(depth - 1) + ops[pick(4)] + term(depth - 1);
    }
  };
  const value_set small[] = {{1, 2, 10, 20, 7, "small"},
                             {0, -3, 4, 0, 0, "zeros and a negative"},
                             {-1, 5, -8, 3, 1, "mixed signs"}};
  for (int32_t round = 0; round < 500; ++round) {
    const std::string text = term(1 + pick(5));
    parsed p = parse(text);
    ASSERT_NE(p.e, nullptr) << text << ": " << p.message;
    exprp o = optimised_copy(text);
    for (const value_set &v : small) {
      const result r = evaluate(p.e, v, false);
      const result ro = evaluate(o, v, false);
      if (same(r, ro)) continue;
      EXPECT_FALSE(r.error || ro.error) << text << ": " << show(r) << ", optimised " << show(ro);
      EXPECT_NEAR(ro.value, r.value, 1e-9 * (1 + std::fabs(r.value)))
          << text << " with " << v.reason;
    }
    free_expr_unlink(o);
    free_expr_unlink(p.e);
  }
}

// Nesting far beyond what formulas hold must end in a parse error, never in a stack overflow of
// the parser, the evaluator, the optimiser, the analyses, the writer or the release.
TEST(MalformedFormulas, DeepNesting) {
  auto repeat = [](const char *piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += piece;
    return s;
  };
  struct Case {
    std::string text;
    const char *reason;
  };
  const int n = 5000;
  const Case cases[] = {
      {repeat("(", n) + "1" + repeat(")", n), "brackets"},
      {repeat("-", n) + "1", "unary minus"},
      {repeat("NOT ", n) + "1", "NOT"},
      {"1" + repeat(" + X", n), "a long chain of one operator"},
      {repeat("IF 1 THEN ", n) + "1" + repeat(" ELSE 2", n), "IF in THEN parts"},
      {repeat("IF X THEN 1 ELSE ", n) + "2", "IF in ELSE parts"},
      {repeat("ABS(", n) + "1" + repeat(")", n), "calls of built-ins"},
      {repeat("F(1, ", n) + "1" + repeat(")", n), "calls of host functions"},
      {repeat("X ^ (", n) + "1" + repeat(")", n), "right operands in brackets"},
      {repeat("(", n), "brackets never closed"},
  };
  for (const Case &c : cases) {
    parsed p = parse(c.text);
    EXPECT_EQ(p.e, nullptr) << c.reason;
    EXPECT_EQ(p.message.rfind("Formula nested too deeply", 0), 0) << c.reason << ": " << p.message;
    free_expr_unlink(p.e);
  }
}

// Long texts that nest nothing: a long string literal, a long comment, long runs of blanks and
// line feeds, a call with the most arguments.
TEST(MalformedFormulas, LongTexts) {
  std::string most_args = "F(X";
  for (int i = 1; i < EXPR_MAX_ARGS; ++i)
    most_args += ", X";
  struct Case {
    std::string text;
    bool parses;
    const char *reason;
  };
  const Case cases[] = {
      {"\"" + std::string(200000, 'q') + "\" + X", true, "a string of 200000 characters"},
      {"\"" + std::string(200000, 'q'), false, "the same without its closing quote"},
      {"X /* " + std::string(200000, '*') + " */ + 1", true, "a long comment"},
      {"X /* " + std::string(200000, '*'), true, "a long comment never closed"},
      {std::string(200000, ' ') + "X" + std::string(200000, ' '), true, "blanks around"},
      {"X" +
           [] {
             std::string t;
             for (int i = 0; i < 999; ++i)
               t += "\nY";
             return t;
           }(),
       true, "line feeds between operands read as not-equal operators"},
      {most_args + ")", true, "200 arguments"},
      {most_args + ", X)", false, "201 arguments"},
      {"SUBSTR(0, 1e9, \"" + std::string(100000, 'a') + "\")", true, "a long string cut"},
  };
  for (const Case &c : cases) {
    parsed p = parse(c.text);
    check_parse(c.text, p);
    EXPECT_EQ(p.e != nullptr, c.parses) << c.reason << ": " << p.message;
    if (!p.e) continue;
    const result r = evaluate(p.e, value_sets[1]);
    check_dependencies(p.e, r);
    write(p.e, 1000);
    free_expr_unlink(p.e);
  }
}

// Nesting up to the bound works everywhere: evaluation, optimiser, analyses, writer, release.
TEST(MalformedFormulas, NestingUpToTheBound) {
  auto repeat = [](const char *piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += piece;
    return s;
  };
  const int n = EXPR_MAX_DEPTH - 2;
  const std::string texts[] = {
      repeat("ABS(", n) + "X" + repeat(")", n), repeat("F(1, ", n) + "X" + repeat(")", n),
      repeat("(", n) + "X" + repeat(")", n),    "X" + repeat(" + 1", n),
      repeat("IF X THEN 1 ELSE ", n / 2) + "X",
  };
  for (const std::string &text : texts) {
    parsed p = parse(text);
    ASSERT_NE(p.e, nullptr) << text.substr(0, 40) << ": " << p.message;
    const result r = evaluate(p.e, value_sets[1]);
    EXPECT_FALSE(r.error) << r.message;
    check_dependencies(p.e, r);
    check_linear_form(p.e, value_sets[1], r);
    write(p.e, 200000);
    free_expr_unlink(optimised_copy(text));
    free_expr_unlink(p.e);
  }
}

// Every built-in with every count of arguments it takes (up to three), each argument a host
// symbol or the string symbol, under every combination of extreme host values.
TEST(MalformedFormulas, BuiltinsUnderExtremeArguments) {
  const double extremes[] = {0,    -1,   0.5,          1e308,         -1e308,
                             kNaN, kInf, 2147483648.0, -2147483649.0, 3e9};
  constexpr int32_t kExtremes = static_cast<int32_t>(std::size(extremes));
  const char *const arg_names[] = {"A", "B", "X"};
  std::mt19937 rng(4242);
  for (int32_t no = 0; no < EXPR_N_BUILTINS; ++no) {
    // Left out: INT cannot be called; MOVAVG and NEXT_PAYDATE work in proportion to their
    // arguments.
    if (no == BUILTIN_INT || no == BUILTIN_MOVAVG || no == 52) continue;
    const builtin_arity arity = builtin_args(no);
    const int32_t most = arity.max_args < 3 ? arity.max_args : 3;
    for (int32_t n = arity.min_args; n <= most; ++n) {
      for (int32_t strings = 0; strings < (1 << n); ++strings) {
        std::string text = std::string(funcnames[static_cast<size_t>(no)]) + "(";
        for (int32_t i = 0; i < n; ++i)
          text += std::string(i ? ", " : "") + ((strings >> i) & 1 ? "S" : arg_names[i]);
        text += ")";
        parsed p = parse(text);
        ASSERT_NE(p.e, nullptr) << text << ": " << p.message;
        // Every combination of one argument; of more, each value in every argument at once
        // and a fixed sample of mixed combinations.
        int32_t combinations = 1;
        for (int32_t i = 0; i < n; ++i)
          combinations *= kExtremes;
        std::vector<int32_t> picks;
        if (combinations <= kExtremes) {
          for (int32_t k = 0; k < combinations; ++k)
            picks.push_back(k);
        } else {
          for (int32_t k = 0; k < kExtremes; ++k) {
            int32_t diagonal = 0;
            for (int32_t i = 0; i < n; ++i)
              diagonal = diagonal * kExtremes + k;
            picks.push_back(diagonal);
          }
          for (int32_t k = 0; k < 20; ++k)
            picks.push_back(static_cast<int32_t>(rng() % static_cast<uint32_t>(combinations)));
        }
        for (int32_t k : picks) {
          double v[3] = {0, 0, 0};
          for (int32_t i = 0, rest = k; i < n; ++i, rest /= kExtremes)
            v[i] = extremes[rest % kExtremes];
          evaluate(p.e, value_set{v[0], v[1], v[2], 0, 0, "extremes"}, false);
        }
        free_expr_unlink(p.e);
      }
    }
  }
}

// The calendar arithmetic behind the date built-ins at the ends of the 32-bit range: far past
// the calendar a date is no date (0), never an overflow or a walk of billions of steps.
TEST(MalformedFormulas, DateBuiltinsAtTheEndsOfTheIntegerRange) {
  const char *const formulas[] = {
      "DAYS_ADD(20240131, 2147483647)",
      "DAYS_ADD(-2147483648, -80000000)",
      "MONTHS_ADD(20240131, 2e9)",
      "MONTHS_ADD(-2147483648, 1)",
      "MONTHS_DIFF(2147483647, -5)",
      "MONTHS_DIFF(-2147483648, 2147483647)",
      "TODAY(3e9)",
  };
  for (const char *formula : formulas) {
    parsed p = parse(formula);
    ASSERT_NE(p.e, nullptr) << formula;
    evaluate(p.e, value_sets[1]);
    free_expr_unlink(p.e);
  }
}

// The kept text is the part of the keep text up to where the expression ended, whatever the
// two texts are: the keep text may be shorter or longer than the parsed one, or absent.
TEST(MalformedFormulas, KeepTexts) {
  std::mt19937 rng(2718);
  for (int32_t round = 0; round < 1000; ++round) {
    formula_maker make(rng, false);
    std::string text = make.any(1 + static_cast<int>(rng() % 3));
    if (rng() % 2) text += std::string(" ; rest") + std::string(rng() % 3, ' ');
    if (rng() % 3 == 0) text = mutate(rng, text);
    std::string keep = text.substr(0, rng() % (text.size() + 1));
    if (rng() % 3 == 0) keep = mutate(rng, text) + std::string(rng() % 40, 'k');
    const bool no_keep = rng() % 8 == 0;
    char msg[EXPR_MSG_MAX + 1] = "";
    int32_t pos = 0;
    exprp e = pars_expr_full(text.c_str(), symnames, fcnnames, msg, &pos,
                             no_keep ? nullptr : keep.c_str(), nullptr, nullptr);
    if (!e) continue;
    const std::string kept = e;
    if (no_keep) {
      EXPECT_EQ(kept, "") << text;
    } else {
      EXPECT_LE(kept.size(), keep.size()) << text << " / " << keep;
      EXPECT_EQ(keep.compare(0, kept.size(), kept), 0) << text << " / " << keep;
    }
    free_expr_unlink(e);
  }
}

// A host hands its own texts and numbers to the string table.
TEST(MalformedFormulas, StringTableCallsWithHostTextsAndNumbers) {
  std::mt19937 rng(99);
  for (int32_t round = 0; round < 100; ++round) {
    parsed p = parse("\"A\" + S");
    ASSERT_NE(p.e, nullptr);
    if (rng() % 2) expr_set_qword_options(p.e, 1);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < 20; ++i) {
      std::string t(rng() % 12, ' ');
      for (char &c : t)
        c = static_cast<char>(1 + rng() % 255);
      texts.push_back(t);
      const int32_t mode = static_cast<int32_t>(rng() % 3);
      const double q = parseval_qword2num(p.e, t.c_str(), mode);
      const char *back = parseval_num2qword(p.e, q);
      if (mode != 0) {
        ASSERT_NE(back, nullptr) << t;
        EXPECT_EQ(back, t);
      }
      const int32_t index = parseval_qword2int_extended(p.e, t.c_str(), 0, rng() % 2);
      EXPECT_GE(index, mode ? 0 : -1);
      EXPECT_LT(index, parseval_get_n_qwords(p.e));
    }
    const double numbers[] = {kNaN,
                              kInf,
                              -kInf,
                              0,
                              4.496e-23,
                              4.49699999e-23,
                              4.4961e-23,
                              qword_of_index(parseval_get_n_qwords(p.e)),
                              qword_of_index(-1),
                              std::nextafter(4.496e-23, 0.0),
                              -4.496e-23,
                              1e308};
    for (double d : numbers) {
      const char *t = parseval_num2qword(p.e, d);
      if (t) {
        EXPECT_LT(std::strlen(t), 12u);
      }
    }
    parseval_set_n_qwords(p.e, static_cast<int32_t>(rng() % 30) - 5);
    evaluate(p.e, value_sets[1]);
    free_expr_unlink(p.e);
  }
}

} // namespace
