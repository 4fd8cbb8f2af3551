// The bracketed root searches of the statistics: a table of brackets tried in turn with the
// shared root finder while the earlier ones find nothing, and the rule that refuses a root at a
// bracket end where the function does not move. The yield from a price, the spread at modified
// duration and the discount margin all search this way, each with its own table.
#pragma once

#include <cstdint>
#include <span>

#include "collateral/calculator/root_solver.h"

// One try: the start value (not read by the root finder, kept for the table's sake), the
// bracket and the absolute and relative tolerances.
struct cm_search_bracket {
  double start, lo, hi, tol, eps;
};

// The five brackets of the yield search, from the likeliest yields outwards.
inline constexpr cm_search_bracket CM_YIELD_BRACKETS[] = {
    {10.0, -10.0, 40.0, 1e-9, 1e-10},
    {100.0, 39.0, 1000.0, 1e-6, 1e-7},
    {-50.0, -9.0, -99.999999, 1e-6, 1e-7},
    {1000.0, 990.0, 10000.0, 1e-6, 1e-7},
    {-150.0, -100.0, -199.0, 1e-6, 1e-7},
};

// Runs `mbs__newton` on f(ctx, x) = target over each bracket in order until one returns a
// root. A root equal to a bracket's low end while the high end also gives the target (or the
// other way round) raises a flag; a raised flag makes the result 9999999.0, since such a root
// only says that the function is flat there. 9999999.0 when no bracket finds a root.
double cm_bracket_search(void *ctx, mbs_newton_fcn f, double target,
                         std::span<const cm_search_bracket> brackets);
