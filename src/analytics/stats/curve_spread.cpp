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
  double used = 0.0;
  // Curve and spread method are read from the one handle whose method was set to 0 above.
  const double y = cm_yldcrv_yield_on_handle(deal_, handle_, t, &used, &search_);
  if (y == kLookupFailed) return false;
  *base = 1.0 + (spread + y) / (100.0 * freq);
  return true;
}
