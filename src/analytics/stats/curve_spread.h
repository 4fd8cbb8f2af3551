// The yield-curve reading of the present value at a spread over the curve: each flow is
// discounted at the spread plus the curve's yield at the flow's maturity.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Reads the handle's yield curve (ocmo_yldcrv_nodes, ocmo_yldcrv_vals, ocmo_yldcrv_n_nodes) at
// the rising maturities of one stream. The curve is always interpolated for the discounting:
// the handle's spread method is set to 0 while the reader lives and restored when it goes, on
// every way out; the lookup reads the method of that same handle, which need not be the deal's
// own. The node found for one maturity is where the search for the next starts.
class cm_curve_spread {
public:
  cm_curve_spread(cmop deal, OCMO *handle);
  ~cm_curve_spread();
  cm_curve_spread(const cm_curve_spread &) = delete;
  cm_curve_spread &operator=(const cm_curve_spread &) = delete;

  // The base of one compounding period at the spread (percent) over the curve at maturity t:
  // 1 + (spread + yield(t)) / (100 freq). False when the curve lookup was refused (missing
  // vectors, a curve without increasing nodes) and its error came back.
  bool base_at(double spread, int32_t freq, double t, double *base);

private:
  cmop deal_;
  OCMO *handle_;
  int32_t saved_method_ = 0;
  int32_t search_ = 0;
};
