// The system's one root finder, `mbs__newton`: given a function that may be undefined at some
// points, it finds x in a bracket with f(x) = target. Despite the name it uses no derivatives:
// it is Brent's method (inverse quadratic interpolation safeguarded by bisection), preceded by
// a search for a defined point when one end of the bracket cannot be evaluated. Prices from
// yields, yields from prices, margins, spreads and prepayment and coupon solves all call it.
#pragma once

#include <cstdint>

// The value a function returns where it cannot be evaluated, and the solver's failure result.
constexpr double MBS_NEWTON_FAIL = 9999999.0;

// Evaluations the solver spends before it gives up with MBS_NEWTON_FAIL. Brent's method on a
// bracket of doubles needs at most a few hundred (bisection alone halves the bracket each
// step and a double has 2098 binades and 52 mantissa bits); the bound only stops a function
// that alternates between defined and undefined points from looping for ever.
constexpr int32_t MBS_NEWTON_MAX_EVALS = 10000;

using mbs_newton_fcn = double (*)(void *ctx, double x);

// Plain absolute value of a double.
double dabs(double x);

// Finds x in [lo, hi] (swapped when hi < lo) with f(ctx, x) = target to the absolute
// tolerance `tol` and the relative tolerance `eps` on x. `guess` is not read (callers pass a
// starting value by habit). A non-finite f counts as undefined, like 9999999.0. Returns the
// root, or 9999999.0 when both ends are undefined, no defined point with a sign change is
// found, the bracket holds no sign change, an iterate leaves the bracket, an undefined iterate
// cannot be moved clear of the bracket point, or the evaluation bound is spent.
double mbs__newton(void *ctx, mbs_newton_fcn f, double guess, double target, double lo, double hi,
                   double tol, double eps);
