// Tests of the optimiser (the shapes it leaves, what folds and what must not) and of the two
// analyses: whether an expression uses a symbol or host function, and the linear form a*X + b*Y.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "expr/expr_handle.h"
#include "expr/parseval.h"
#include "expr/expr_test_host.h"

namespace {

using expr_test::host;
using expr_test::parse;

// The tree as bracketed text: numbers with %g, strings quoted, names from the host's lists.
std::string show(exprp e, const tkn *n) {
  // Nothing to print for a null node, so a tree without a root shows as an empty string.
  if (!n) return "";
  char buf[64];
  switch (n->tkn_id) {
  case 'N':
    // String constants share the 'N' token with numbers and carry their text behind the double
    // value, so the string lookup must come first. A null result means a plain number, which %g
    // prints without trailing zeros, e.g. 0.5 or 6.
    if (const char *t = parseval_num2qword(e, n->value)) return std::string("\"") + t + "\"";
    std::snprintf(buf, sizeof buf, "%g", n->value);
    return buf;
  case 'S': return expr_test::symnames[n->symno];
  case 'F': {
    // Host functions are stored as the one's complement of their index, which keeps them negative
    // even for index 0: -1 is host function 0 and -2 is host function 1. Values from 0 up index
    // the built-in names.
    std::string s = n->fcnno < 0 ? expr_test::fcnnames[~n->fcnno] : funcnames[n->fcnno];
    s += "(";
    for (int i = 0; i < n->nargs; ++i) s += (i ? "," : "") + show(e, n->args[i]);
    return s + ")";
  }
  case 'I':
    return "IF(" + show(e, n->cond) + "," + show(e, n->then_part) + "," + show(e, n->else_part) +
           ")";
  default:
    // A node without a right operand is unary and prints its operator before the operand. Binary
    // nodes are always bracketed, so the text shows exactly how the tree is grouped.
    if (!n->right) return std::string("(") + n->tkn_id + show(e, n->left) + ")";
    return "(" + show(e, n->left) + n->tkn_id + show(e, n->right) + ")";
  }
}

// Parses, optimises and prints one formula, then frees it. Without a host from the caller, a local
// one receives the errors. Null for both optimizable and check means no host call may fold.
std::string optimised(const char *formula, const char *optimizable = nullptr,
                      expr_fcn_callback check = nullptr, host *h = nullptr) {
  host local;
  if (!h) h = &local;
  exprp e = parse(formula);
  // ASSERT_NE would not compile here, since gtest's fatal assertions need a function returning
  // void; hence the explicit return after it.
  EXPECT_NE(e, nullptr) << formula;
  if (!e) return "";
  // The host and error callback are attached before optimising, so that an error raised while
  // folding reaches this host.
  parseval_set_sysp(e, h, nullptr);
  expr_set_info(e, -1, nullptr, expr_test::err_cb);
  optimize_expr2(h, e, optimizable, check, expr_test::fcn_cb);
  // The root is read from the header only after optimising, and the text is built before the
  // expression is freed.
  const std::string shape = show(e, expr_header_of(e)->root);
  free_expr_unlink(e);
  return shape;
}

// Each row pins the exact tree left behind. For (A / 2) * 4 the constants combine as 4 / 2, giving
// A*2; for (A + 2) - 3 they give 2 - 3, shown as A+-1. In (A + 2) - B + 5 the 2 is lifted above
// the subtraction, where it meets the 5 and becomes 7.
TEST(Optimiser, FoldsAndMovesConstants) {
  struct Case {
    const char *formula;
    const char *shape;
    const char *reason;
  } cases[] = {
      {"(A * 2) * 3", "(A*6)", "products merge"},
      {"(A * 2) / 4", "(A*0.5)", "* then /"},
      {"(A / 2) * 4", "(A*2)", "/ then *"},
      {"(A / 2) / 4", "(A/8)", "/ then /"},
      {"(A + 2) + 3", "(A+5)", "sums merge"},
      {"(A + 2) - 3", "(A+-1)", "+ then -"},
      {"(A - 3) + 4", "(A+1)", "- then +"},
      {"(A - 3) - 4", "(A-7)", "- then -"},
      {"2 + A", "(A+2)", "the constant moves to the right"},
      {"0 * A", "(A*0)", "no identity rules, only the swap"},
      {"A + 0", "(A+0)", "no identity rules"},
      {"2 - A", "(2-A)", "- is not swapped"},
      {"(A + 2) - B + 5", "((A-B)+7)", "hoisting lets the constants meet"},
      {"(A * 2) + 3", "((A*2)+3)", "different families do not merge"},
      {"(A / 0) * 3", "(A*0)", "a zero divisor gives 0 as in evaluation"},
      {"IF 1 THEN 4 ELSE A", "4", "a constant condition selecting a constant"},
      {"IF 0 THEN 4 ELSE A", "IF(0,4,A)", "the selected part is not constant: left unchanged"},
      {"SQRT(16) + X", "(X+4)", "the call folds, then the constant moves right"},
      {"2 ^ 2 + 1 < 6 AND NOT 0", "1", "every operator folds"},
      {"-(3) + +A", "(A+-3)", "unary operators"},
      {"1 AND A", "(1&A)", "a constant left operand of AND alone does not fold"},
      {"A := 2 * 3", "(A=6)", "only the right side of an assignment"},
      {"ERRDIE(\"x\")", "ERRDIE(\"x\")", "ERRDIE never folds"},
      {"MOVAVG(X, 3)", "MOVAVG(X,3)", "a symbol argument never folds"},
      {"F(1, 2)", "F(1,2)", "host calls need the host's leave"},
      {"\"A\" + B", "(\"A\"+B)", "a string constant is not moved"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(optimised(c.formula), c.shape) << c.formula << ": " << c.reason;
}

// A folded string must stay readable after evaluation: the value comes from the first run, but its
// text is looked up after a second one.
TEST(Optimiser, StringFoldsSurviveLaterEvaluations) {
  host h;
  exprp e = parse("\"AB\" + \"CD\"");
  optimize_expr2(&h, e, nullptr, nullptr, expr_test::fcn_cb);
  ASSERT_TRUE(expr_is_constant(e));
  const double v =
      eval_expr_full(&h, e, expr_test::sym_cb, expr_test::fcn_cb, 1, nullptr, nullptr, 0);
  eval_expr_full(&h, e, expr_test::sym_cb, expr_test::fcn_cb, 1, nullptr, nullptr, 0);
  EXPECT_STREQ(parseval_num2qword(e, v), "ABCD");
  free_expr_unlink(e);
}

TEST(Optimiser, HostCallsFoldOnlyWhereTheHostAllows) {
  // The table is indexed by host function number: entry 0 admits F, while entry 1 keeps G(1)
  // unfolded.
  const char allow_f[] = {1, 0, 0, 0, 0, 0};
  const char deny_all[] = {0, 0, 0, 0, 0, 0};
  struct check {
    // Called with the constant arguments; nonzero permits the fold. F(1, 2) passes because 1 < 10
    // and folds to 3, while F(20, 1) stays a call.
    static double only_small(void *, int32_t, double *args, int32_t, int32_t, int32_t) {
      return args[0] < 10;
    }
  };
  EXPECT_EQ(optimised("F(1, 2) + G(1)", allow_f), "(G(1)+3)");
  EXPECT_EQ(optimised("F(1, 2)", deny_all), "F(1,2)");
  EXPECT_EQ(optimised("F(1, 2) + F(20, 1)", nullptr, check::only_small), "(F(20,1)+3)");
  // With both given, the table's permission is not enough: entry 0 admits F, yet the callback
  // still keeps F(20, 1).
  EXPECT_EQ(optimised("F(1, 2) + F(20, 1)", allow_f, check::only_small), "(F(20,1)+3)");
  EXPECT_EQ(optimised("F(A, 2)", allow_f), "F(A,2)") << "arguments must be constants";
}

// 2 * 3 has already become 6 when SQRT(-1) fails. The failing call stays in the tree, and the
// error is reported exactly once.
TEST(Optimiser, AFailingConstantIsReportedAndEarlierFoldsStay) {
  host h;
  exprp e = parse("(2 * 3) + SQRT(-1)");
  parseval_set_sysp(e, &h, nullptr);
  expr_set_info(e, -1, nullptr, expr_test::err_cb);
  optimize_expr2(&h, e, nullptr, nullptr, expr_test::fcn_cb);
  EXPECT_EQ(h.errors, std::vector<std::string>{"SQRT of negative val"});
  EXPECT_EQ(show(e, expr_header_of(e)->root), "(6+SQRT(-1))");
  free_expr_unlink(e);
  // A null expression must be accepted, even with no callbacks.
  optimize_expr2(&h, nullptr, nullptr, nullptr, nullptr);
}

// A -1 in symno or fcnno means that kind is not sought, so -1 for both finds nothing. Host
// functions are given here by plain index, not complemented.
TEST(Analysis, SymbolsAndFunctionsInAnExpression) {
  struct Case {
    const char *formula;
    int32_t symno, fcnno;
    int32_t expected;
  } cases[] = {
      {"A + B", 1, -1, 1},
      {"A + B", 2, -1, 0},
      {"IF X THEN 1 ELSE F(Y)", 3, -1, 1},
      {"IF X THEN 1 ELSE F(Y)", -1, 0, 1},
      {"IF X THEN 1 ELSE F(Y)", -1, 1, 0},
      {"MAX(1, NOT A)", 0, -1, 1},
      {"A + F(B)", -1, -1, 0},
      {"5", 0, 0, 0},
  };
  for (const Case &c : cases) {
    exprp e = parse(c.formula);
    EXPECT_EQ(sym_in_expr(nullptr, e, c.symno, c.fcnno, nullptr), c.expected)
        << c.formula << " " << c.symno << " " << c.fcnno;
    free_expr_unlink(e);
  }
  EXPECT_EQ(sym_in_expr(nullptr, nullptr, 0, 0, nullptr), 0);
}

TEST(Analysis, TheDependencyCallbackDeclaresIndirectDependencies) {
  struct asked {
    std::vector<std::string> log;
    // Arguments that are not constant arrive as -1, so G(X, 3) is logged as F1,-1,3. Nonzero
    // declares a dependency, here only for function 1 with two arguments, the first being 7.
    static int32_t dep(void *arg, int32_t is_symbol, int32_t number, int32_t nargs,
                       const double *args, int32_t) {
      auto *self = static_cast<asked *>(arg);
      std::string entry = (is_symbol ? "S" : "F") + std::to_string(number);
      for (int32_t i = 0; i < nargs; ++i) entry += "," + std::to_string(static_cast<int>(args[i]));
      self->log.push_back(entry);
      return !is_symbol && number == 1 && nargs == 2 && args[0] == 7;
    }
  };
  asked q;
  exprp e = parse("A + G(X, 3) + G(7, B)");
  EXPECT_EQ(sym_in_expr(&q, e, -1, -1, asked::dep), 1);
  // A call is asked about before its arguments, hence F1 ahead of S2. The search ends at the first
  // nonzero answer, so B in G(7, B) is never asked about.
  EXPECT_EQ(q.log, (std::vector<std::string>{"S0", "F1,-1,3", "S2", "F1,7,-1"}));
  free_expr_unlink(e);
}

TEST(Analysis, LinearForm) {
  // A lone term lands in the b part with a = 0, so -X gives b = -1 on symbol 2; a pure constant is
  // b with neither symbol nor call. Function numbers are complemented here. In these rows group is
  // the call's last argument if it is whole: 4 for G(1, 4), 1 for G(1), but -1 for G(2.5).
  struct Case {
    const char *formula;
    int32_t result;
    double a;
    int32_t x_symno, x_is_call, x_fcnno;
    double b;
    int32_t b_symno, b_is_call, b_fcnno, group;
  } cases[] = {
      {"3 * X + 2", 1, 3, 2, 0, -1, 2, -1, 0, -1, -1},
      {"X - Y", 1, 1, 2, 0, -1, -1, 3, 0, -1, -1},
      {"5", 1, 0, -1, 0, -1, 5, -1, 0, -1, -1},
      {"A", 1, 0, -1, 0, -1, 1, 0, 0, -1, -1},
      {"G(1, 4)", 1, 0, -1, 0, -1, 1, -1, 1, ~1, 4},
      {"2 * F(1, 3)", 1, 2, -1, 1, ~0, 0, -1, 0, -1, 3},
      {"X + G(2.5)", 1, 1, 2, 0, -1, 1, -1, 1, ~1, -1},
      {"-X", 1, 0, -1, 0, -1, -1, 2, 0, -1, -1},
      {"2 + X", 0, 0, -1, 0, -1, 1, 2, 0, -1, -1},
      {"X * 3", 1, 3, 2, 0, -1, 0, -1, 0, -1, -1}, // the optimiser's order of 3 * X
      {"G(1) * 2 - 1", 1, 2, -1, 1, ~1, -1, -1, 0, -1, 1},
      {"X * Y", 0, 0, -1, 0, -1, 0, -1, 0, -1, -1},
      {"X / 3", 0, 0, -1, 0, -1, 1, -1, 0, -1, -1},
      {"IF A THEN B ELSE X", 0, 0, -1, 0, -1, 1, -1, 0, -1, -1},
  };
  for (const Case &c : cases) {
    exprp e = parse(c.formula);
    // Left uninitialised, so they may be read only after a successful result.
    int32_t group, x_symno, x_is_call, x_fcnno, b_symno, b_is_call, b_fcnno;
    double a, b;
    EXPECT_EQ(is_linear_axb_expr(e, &group, &a, &x_symno, &x_is_call, &x_fcnno, &b_symno,
                                 &b_is_call, &b_fcnno, &b),
              c.result)
        << c.formula;
    // Rows expecting 0 check the result alone; their remaining columns are never compared.
    if (c.result) {
      EXPECT_EQ(a, c.a) << c.formula;
      EXPECT_EQ(x_symno, c.x_symno) << c.formula;
      EXPECT_EQ(x_is_call, c.x_is_call) << c.formula;
      EXPECT_EQ(x_fcnno, c.x_fcnno) << c.formula;
      EXPECT_EQ(b, c.b) << c.formula;
      EXPECT_EQ(b_symno, c.b_symno) << c.formula;
      EXPECT_EQ(b_is_call, c.b_is_call) << c.formula;
      EXPECT_EQ(b_fcnno, c.b_fcnno) << c.formula;
      EXPECT_EQ(group, c.group) << c.formula;
    }
    free_expr_unlink(e);
  }
}

// A comparison at the root is reported through the error callback as well as rejected, and every
// output pointer may be null on this path.
TEST(Analysis, LinearFormReportsOtherRootKinds) {
  host h;
  exprp e = parse("A > B");
  parseval_set_sysp(e, &h, nullptr);
  expr_set_info(e, -1, nullptr, expr_test::err_cb);
  EXPECT_EQ(is_linear_axb_expr(e, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
            0);
  EXPECT_EQ(h.errors, std::vector<std::string>{"LINEAREXPR: bad token id = >"});
  free_expr_unlink(e);
}

} // namespace
