// The yield-curve reading of the present value at a spread over the curve.
#include "analytics/stats/curve_spread.h"

#include "analytics/stats/yield_curve.h"

namespace {

// What the curve lookup returns when a refusal came back from the error routine.
constexpr double kLookupFailed = 9999999.0;

} // namespace

cm_curve_spread::cm_curve_spread(cmop deal, OCMO *handle) : deal_(deal), handle_(handle) {
  if (!handle_) return;
  saved_method_ = handle_->ocmo_yldcrv_spread_method;
  handle_->ocmo_yldcrv_spread_method = 0;
}

cm_curve_spread::~cm_curve_spread() {
  if (handle_) handle_->ocmo_yldcrv_spread_method = saved_method_;
}

bool cm_curve_spread::base_at(double spread, int32_t freq, double t, double *base) {
  // Without a handle there is no curve: the lookup reports the missing vectors.
  const double *nodes = handle_ ? handle_->ocmo_yldcrv_nodes : nullptr;
  const double *values = handle_ ? handle_->ocmo_yldcrv_vals : nullptr;
  const int32_t n = handle_ ? handle_->ocmo_yldcrv_n_nodes : 0;
  double used = 0.0;
  const double y = cmo_yldcrv_yield_at_maturity(deal_, nodes, values, n, t, &used, &search_);
  if (y == kLookupFailed) return false;
  *base = 1.0 + (spread + y) / (100.0 * freq);
  return true;
}
