// The bracketed root solver: a search for a defined point with a sign change when one end of
// the bracket cannot be evaluated, then Brent's method in its textbook formulation (van
// Wijngaarden-Dekker-Brent: inverse quadratic interpolation, secant steps, bisection when
// neither shrinks the bracket fast enough).
#include "collateral/calculator/root_solver.h"

#include <cmath>

namespace {

// The function of one solve, with its target and the evaluation budget. A value is defined
// when it is finite and not the marker 9999999.0; a NaN would otherwise defeat every sign test.
struct objective {
  void *ctx;
  mbs_newton_fcn f;
  double target;
  int32_t evals_left = MBS_NEWTON_MAX_EVALS;

  // Evaluates g(x) = f(x) - target into *g; false when f is undefined at x or the budget is
  // spent (then `spent()` tells which).
  bool eval(double x, double *g) {
    if (evals_left <= 0) return false;
    --evals_left;
    const double v = f(ctx, x);
    if (v == MBS_NEWTON_FAIL || !std::isfinite(v)) return false;
    *g = v - target;
    return true;
  }
  bool spent() const { return evals_left <= 0; }
};

bool same_sign(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

// One end of the bracket undefined, the other (`defined_end`, with g nonzero) defined: halves
// from the middle towards the undefined end until a defined point with the other sign turns
// up. A defined point of the same sign moves the search on towards the undefined end (the root
// lies between them); an undefined point becomes the new undefined end, unless a defined point
// was already found (the function is then undefined on both sides of the root region, and the
// search gives up). The search runs the same way up or down, as it uses only midpoints and
// distances. Returns false on failure, else the point *x with *g of the other sign (or 0).
bool search_defined(objective &obj, double undefined_end, double defined_end, double g_def,
                    double tol, double *x, double *g_x) {
  double far = undefined_end;
  double m = 0.5 * (undefined_end + defined_end);
  bool found = false;
  *x = defined_end;
  *g_x = g_def;
  while (*g_x * g_def > 0) {
    if (dabs(m - far) <= tol) return false;
    double g;
    if (obj.eval(m, &g)) {
      *x = m;
      *g_x = g;
      found = true;
      m = 0.5 * (m + far);
    } else {
      if (obj.spent() || found || dabs(m - defined_end) <= tol) return false;
      far = m;
      m = 0.5 * (far + defined_end);
    }
  }
  return true;
}

// Brent's iteration on the bracket [a, b] with g(a) and g(b) of opposite signs (or one zero).
double brent(objective &obj, double a, double g_a, double b, double g_b, double tol, double eps) {
  const double lo = a < b ? a : b;
  const double hi = a < b ? b : a;
  double c = a, g_c = g_a;
  double d = b - a, e = d;
  for (;;) {
    if (dabs(g_c) < dabs(g_b)) {
      a = b; b = c; c = a;
      g_a = g_b; g_b = g_c; g_c = g_a;
    }
    const double tol1 = 2.0 * eps * dabs(b) + 0.5 * tol;
    const double xm = 0.5 * (c - b);
    if (dabs(xm) <= tol1 || g_b == 0.0) return b;
    if (dabs(e) >= tol1 && dabs(g_a) > dabs(g_b)) {
      const double s = g_b / g_a;
      double p, q;
      if (a == c) {
        p = 2.0 * xm * s;
        q = 1.0 - s;
      } else {
        q = g_a / g_c;
        const double r = g_b / g_c;
        p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
        q = (q - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) q = -q; else p = -p;
      if (2.0 * p < 3.0 * xm * q - dabs(tol1 * q) && p < dabs(0.5 * e * q)) {
        e = d;
        d = p / q;
      } else {
        d = e = xm;
      }
    } else {
      d = e = xm;
    }
    a = b;
    g_a = g_b;
    b += dabs(d) > tol1 ? d : (xm >= 0 ? tol1 : -tol1);
    // An undefined iterate is moved halfway back towards a, or, once that no longer moves it
    // clear of a, towards the other bracket point c.
    bool towards_c = false;
    for (;;) {
      if (b < lo || b > hi) return MBS_NEWTON_FAIL;
      if (obj.eval(b, &g_b)) break;
      if (obj.spent()) return MBS_NEWTON_FAIL;
      if (towards_c || dabs(b - a) <= tol1) {
        if (dabs(b - c) <= tol1) return MBS_NEWTON_FAIL;
        b = 0.5 * (b + c);
        towards_c = true;
      } else {
        b = 0.5 * (b + a);
      }
    }
    if (same_sign(g_b, g_c)) {
      c = a;
      g_c = g_a;
      d = e = b - a;
    }
  }
}

} // namespace

double dabs(double x) { return x < 0 ? -x : x; }

double mbs__newton(void *ctx, mbs_newton_fcn f, double, double target, double lo, double hi,
                   double tol, double eps) {
  if (hi < lo) {
    const double t = lo;
    lo = hi;
    hi = t;
  }
  objective obj{ctx, f, target};
  double g_lo = 0, g_hi = 0;
  const bool lo_ok = obj.eval(lo, &g_lo);
  const bool hi_ok = obj.eval(hi, &g_hi);
  if (!lo_ok && !hi_ok) return MBS_NEWTON_FAIL;
  double a = lo, b = hi;
  if (!lo_ok) {
    if (g_hi == 0.0) return hi;
    if (!search_defined(obj, lo, hi, g_hi, tol, &a, &g_lo)) return MBS_NEWTON_FAIL;
  } else if (!hi_ok) {
    if (g_lo == 0.0) return lo;
    if (!search_defined(obj, hi, lo, g_lo, tol, &b, &g_hi)) return MBS_NEWTON_FAIL;
  }
  if (g_lo != 0.0 && g_hi != 0.0 && same_sign(g_lo, g_hi)) return MBS_NEWTON_FAIL;
  return brent(obj, a, g_lo, b, g_hi, tol, eps);
}
