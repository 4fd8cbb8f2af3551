// Tests of the bracketed root solver: the bracket-search edge cases, reversed and undefined
// ends, a yield solved from an annuity's price, non-finite values and the evaluation bound.
#include "collateral/calculator/root_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kFail = MBS_NEWTON_FAIL;

// A test function: y = x - root on [defined_from, defined_to], undefined (9999999.0, or the
// value `undefined`) elsewhere; counts its calls.
struct line_fn {
  double root = 0;
  double defined_from = -1e300;
  double defined_to = 1e300;
  double undefined = kFail;
  int calls = 0;
};

double line(void *ctx, double x) {
  auto *l = static_cast<line_fn *>(ctx);
  ++l->calls;
  if (x < l->defined_from || x > l->defined_to) return l->undefined;
  return x - l->root;
}

struct solve_case {
  const char *why;
  line_fn fn;
  double lo, hi;
  double expect;  // the root, or kFail
  int max_calls;  // 0: not checked
};

TEST(RootSolver, BracketCases) {
  const solve_case cases[] = {
      {"plain root inside", {3.0}, 0, 10, 3.0, 0},
      {"reversed bracket gives the same root", {3.0}, 10, 0, 3.0, 0},
      {"g(lo) = 0 returns lo through the first convergence test", {2.0}, 2, 10, 2.0, 2},
      {"g(hi) = 0 returns hi", {10.0}, 2, 10, 10.0, 2},
      {"same sign at both ends fails after the two end evaluations", {20.0}, 0, 10, kFail, 2},
      {"both ends undefined fail", {5.0, 1, 9}, 0, 10, kFail, 2},
      {"g(lo) = 0 with f(hi) undefined returns lo at once", {2.0, -1e300, 8}, 2, 10, 2.0, 2},
      {"g(hi) = 0 with f(lo) undefined returns hi at once", {10.0, 4, 1e300}, 2, 10, 10.0, 2},
      {"undefined lower part: search up from the middle", {3.0, 1.5, 1e300}, 0, 16, 3.0, 0},
      {"undefined upper part: search down from the middle", {13.0, -1e300, 14.5}, 0, 16, 13.0, 0},
      {"defined point found, then an undefined one below it: fail", {1.0, 6, 1e300}, 0, 16, kFail,
       0},
      {"no defined point before the search interval shrinks below tol", {1.0, 15.9999999, 1e300},
       0, 16, kFail, 0},
  };
  for (const solve_case &c : cases) {
    line_fn fn = c.fn;
    const double x = mbs__newton(&fn, line, 100.0, 0.0, c.lo, c.hi, 1e-6, 1e-7);
    if (c.expect == kFail) {
      EXPECT_EQ(x, kFail) << c.why;
    } else {
      EXPECT_NEAR(x, c.expect, 1e-6) << c.why;
    }
    if (c.max_calls > 0) {
      EXPECT_LE(fn.calls, c.max_calls) << c.why;
    }
  }
}

TEST(RootSolver, NonFiniteValuesCountAsUndefined) {
  const double nonfinite[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
  for (double u : nonfinite) {
    line_fn fn{3.0, 1.5, 1e300, u};
    EXPECT_NEAR(mbs__newton(&fn, line, 1.0, 0.0, 0, 16, 1e-6, 1e-7), 3.0, 1e-6) << u;
    line_fn up{13.0, -1e300, 14.5, u};
    EXPECT_NEAR(mbs__newton(&up, line, 1.0, 0.0, 0, 16, 1e-6, 1e-7), 13.0, 1e-6) << u;
  }
}

// Price of a level annuity of 1 a month for n months at the annual yield y percent:
// (1 - (1 + i)^-n) / i with i = y / 1200.
struct annuity {
  int n;
  int calls = 0;
};

double annuity_price(void *ctx, double y) {
  auto *a = static_cast<annuity *>(ctx);
  ++a->calls;
  if (y <= 0) return kFail; // the closed form needs a positive rate
  const double i = y / 1200.0;
  return (1.0 - std::pow(1.0 + i, -a->n)) / i;
}

TEST(RootSolver, AnnuityYieldFromItsPrice) {
  const double yields[] = {0.25, 6.5, 12.0, 45.0};
  for (double y : yields) {
    annuity a{360};
    const double price = annuity_price(&a, y);
    a.calls = 0;
    // The bracket's lower end is undefined: the search moves it up first.
    const double x = mbs__newton(&a, annuity_price, 5.0, price, 0.0, 200.0, 1e-12, 1e-14);
    EXPECT_NEAR(x, y, 1e-10) << y;
    EXPECT_LT(a.calls, 200) << y;
  }
}

// A step with no zero: -1 below `at`, +1 from it on. With zero tolerances Brent's iteration
// bisects down to two neighbouring doubles and can no longer move; the evaluation bound ends it.
struct step_fn {
  double at;
  int calls = 0;
};

double step(void *ctx, double x) {
  auto *s = static_cast<step_fn *>(ctx);
  ++s->calls;
  return x < s->at ? -1.0 : 1.0;
}

TEST(RootSolver, EvaluationBoundEndsAStalledSearch) {
  step_fn s{1.0 / 3.0};
  const double x = mbs__newton(&s, step, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
  EXPECT_EQ(x, kFail);
  EXPECT_EQ(s.calls, MBS_NEWTON_MAX_EVALS);
  // With the callers' tolerances the same step converges on its edge.
  step_fn t{1.0 / 3.0};
  EXPECT_NEAR(mbs__newton(&t, step, 1.0, 0.0, 0.0, 1.0, 1e-6, 1e-7), 1.0 / 3.0, 1e-6);
}

} // namespace
