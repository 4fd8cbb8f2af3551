// What the valuations of the bond calculator share: the accrued interest that price quotes
// leave out, the power that carries the sign of a negative growth, and the yield solve over the
// calculator's widening brackets.
#pragma once

#include "api/ocmo_bond.h"
#include "collateral/calculator/root_solver.h"

// `bd_accrued_alt` for quasi-coupon odd periods and market 43 when there is one, else
// `bd_accrued`.
double bd_quoted_accrued(const bd *b);
// sign(g) x |g|^t.
double bd_signed_power(double g, double t);
// The root of f(b, y) = target over the brackets -0.99 to 99, then to 9999 from -9, -99 and
// -5999 (from -9.99, -99.99 and -5999.99 for plain coupon bonds) until one gives a result;
// tolerances 1e-6 absolute and 1e-7 relative. 9999999.0 when no bracket does.
double bd_solve_yield(bd *b, mbs_newton_fcn f, double target, bool plain);
