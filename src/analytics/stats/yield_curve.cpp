// The yield-curve reading of the spread statistics.
#include "analytics/stats/yield_curve.h"

#include <algorithm>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"

namespace {

constexpr double kFailed = 9999999.0;

const char kNoValues[] = "OCMO_YLDCRV_YIELD_AT_MATURITY: missing yldcrv_vals vector";
const char kNoNodes[] = "OCMO_YLDCRV_YIELD_AT_MATURITY: missing yldcrv_nodes vector";
const char kEmpty[] = "OCMO_YLDCRV_YIELD_AT_MATURITY: yield curve has no nodes (%d)";
const char kUnknownMethod[] = "OCMO_YLDCRV_YIELD_AT_MATURITY: unknown spread method";

enum class reading : uint8_t { interpolate, nearest, explicit_yield, unknown };

reading reading_of(int32_t method) {
  switch (method) {
  case 0: case 2: case 4: case 7: case 9: case 11:
    return reading::interpolate;
  case 1: case 3: case 8: case 10: case 12:
    return reading::nearest;
  case OCMO_YLDCRV_EXPLICIT_YIELD:
    return reading::explicit_yield;
  default:
    return reading::unknown;
  }
}

// Both vectors given. The node order is not checked: the walk stops between a node at or below
// the maturity and one above it, so the interpolation's two nodes always differ, whatever the
// curve.
bool curve_given(cmop deal, const double *nodes, const double *values) {
  if (!values) {
    cm_errdie(deal, 0, nullptr, kNoValues, "", "");
    return false;
  }
  if (!nodes) {
    cm_errdie(deal, 0, nullptr, kNoNodes, "", "");
    return false;
  }
  return true;
}

// The first node above the maturity (n when there is none), walked from the start position.
int32_t first_node_above(const double *nodes, int32_t n, double maturity, int32_t k) {
  while (k > 0 && maturity < nodes[k - 1]) --k;
  while (k < n && maturity >= nodes[k]) ++k;
  return k;
}

// The lookup itself, by the given spread method and explicit maturity or yield.
double yield_by_method(cmop deal, const double *nodes, const double *values, int32_t n,
                       double maturity, int32_t method, double explicit_value,
                       double *node_used, int32_t *search) {
  if (!curve_given(deal, nodes, values)) return kFailed;
  const reading how = reading_of(method);
  if (how == reading::unknown) {
    cm_errdie(deal, 0, nullptr, kUnknownMethod, "", "");
    return kFailed;
  }
  if (how == reading::explicit_yield) return explicit_value;
  // A curve without nodes has no position to start from nor a value to give.
  if (n < 1) {
    cm_errdief(deal, 0, kEmpty, n);
    return kFailed;
  }
  if (method == OCMO_YLDCRV_INTERP_AT_EXPLICIT) maturity = explicit_value;
  int32_t k = first_node_above(nodes, n, maturity, std::clamp(*search, 0, n - 1));
  double yield = 0.0;
  if (k == 0) {
    *node_used = nodes[0];
    yield = values[0];
  } else if (k == n) {
    k = n - 1;
    *node_used = nodes[k];
    yield = values[k];
  } else if (how == reading::interpolate) {
    *node_used = maturity;
    yield = yldcrv_yield_interp(nodes, values, maturity, k);
  } else {
    if (maturity < (nodes[k - 1] + nodes[k]) / 2.0) --k;
    *node_used = nodes[k];
    yield = values[k];
  }
  *search = k;
  return yield;
}

} // namespace

double yldcrv_yield_interp(const double *nodes, const double *values, double x, int32_t i) {
  const double slope = (values[i] - values[i - 1]) / (nodes[i] - nodes[i - 1]);
  return values[i - 1] + slope * (x - nodes[i - 1]);
}

double cmo_yldcrv_yield_at_maturity(cmop deal, const double *nodes, const double *values,
                                    int32_t n, double maturity, double *node_used,
                                    int32_t *search) {
  const OCMO *h = deal->ocmop;
  return yield_by_method(deal, nodes, values, n, maturity, h ? h->ocmo_yldcrv_spread_method : 0,
                         h ? h->ocmo_yldcrv_explicit : 0.0, node_used, search);
}

double cm_yldcrv_yield_on_handle(cmop deal, const OCMO *handle, double maturity,
                                 double *node_used, int32_t *search) {
  if (!handle)
    return yield_by_method(deal, nullptr, nullptr, 0, maturity, 0, 0.0, node_used, search);
  return yield_by_method(deal, handle->ocmo_yldcrv_nodes, handle->ocmo_yldcrv_vals,
                         handle->ocmo_yldcrv_n_nodes, maturity,
                         handle->ocmo_yldcrv_spread_method, handle->ocmo_yldcrv_explicit,
                         node_used, search);
}
