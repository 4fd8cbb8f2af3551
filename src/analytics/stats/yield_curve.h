// Reading a yield curve (nodes: maturities in years, meant to increase; values: yields) at a
// maturity, the way the handle's spread method asks.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The handle's ocmo_yldcrv_spread_method values.
enum : int32_t {
  OCMO_YLDCRV_INTERP_AT_EXPLICIT = 4, // interpolate at ocmo_yldcrv_explicit
  OCMO_YLDCRV_EXPLICIT_YIELD = 5,     // ocmo_yldcrv_explicit is the yield
};

// The straight line through nodes i-1 and i, at x.
double yldcrv_yield_interp(const double *nodes, const double *values, double x, int32_t i);

// The curve's yield at the maturity by the spread method of the deal's handle: interpolated, or
// the nearest node's, or at / as ocmo_yldcrv_explicit; below the first node the first value,
// at or above the last the last. `node_used` gets the maturity read (or the node taken),
// `search` the node position, so that rising maturities walk forward from it. Refused: missing
// vectors ("OCMO_YLDCRV_YIELD_AT_MATURITY: missing yldcrv_vals vector", "... missing
// yldcrv_nodes vector"), method 6 or above 12 ("OCMO_YLDCRV_YIELD_AT_MATURITY: unknown spread
// method") and, for a method that reads the curve, a curve without nodes
// ("OCMO_YLDCRV_YIELD_AT_MATURITY: yield curve has no nodes (%d)"); 9999999.0 when a refusal
// came back. Nodes that do not rise are read as they stand: the walk brackets the maturity by a
// node at or below it and the next one above it, so no division by zero and no read outside.
double cmo_yldcrv_yield_at_maturity(cmop deal, const double *nodes, const double *values,
                                    int32_t n, double maturity, double *node_used,
                                    int32_t *search);

// The same lookup on one handle's curve (ocmo_yldcrv_nodes, ocmo_yldcrv_vals,
// ocmo_yldcrv_n_nodes), by that handle's spread method and ocmo_yldcrv_explicit: for a curve
// that may belong to a handle other than the deal's own. A NULL handle has no curve: the
// missing vectors are reported.
double cm_yldcrv_yield_on_handle(cmop deal, const OCMO *handle, double maturity,
                                 double *node_used, int32_t *search);
