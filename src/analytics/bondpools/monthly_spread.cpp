#include "analytics/bondpools/monthly_spread.h"

#include <algorithm>
#include <array>

#include "util/calendar.h"
#include "util/date_layouts.h"

namespace {

struct VectorPair {
  const double *src;
  double *dst;
};

using FourPairs = std::array<VectorPair, 4>;

void clear_targets(const FourPairs &pairs, int32_t capacity) {
  for (const VectorPair &p : pairs)
    if (p.dst) std::fill(p.dst, p.dst + capacity, 0.0);
}

void place_flow(const FourPairs &pairs, int32_t j, int32_t k) {
  for (const VectorPair &p : pairs)
    if (p.src && p.dst) p.dst[k] = p.src[j];
}

// Months the spread needs: from settlement to the last pay date, one more when the first pay
// date falls in the settlement month (that flow takes index 1, not 0), and one more when the
// last two pay dates share a month (the later one moves to the following index).
int32_t spread_length(int32_t settle, int32_t n_flows, const int32_t *pay_dates, bool shifted) {
  const int32_t last = conv_julian_to_yyyymmdd(pay_dates[n_flows - 1]);
  int32_t length = modiff_yyyymmdd(last, settle) + 1;
  if (shifted) ++length;
  if (n_flows > 1 && modiff_yyyymmdd(last, conv_julian_to_yyyymmdd(pay_dates[n_flows - 2])) == 0)
    ++length;
  return length;
}

} // namespace

int32_t timewt_4vects_to_monthly_4vects(int32_t freq, int32_t settle, int32_t n_flows,
                                        const int32_t *pay_dates, const double *src0,
                                        const double *src1, const double *src2,
                                        const double *src3, int32_t capacity, double *dst0,
                                        double *dst1, double *dst2, double *dst3) {
  if (freq < 1 || n_flows < 1 || !pay_dates || capacity < 1 || capacity <= n_flows) return 0;
  const FourPairs pairs{{{src0, dst0}, {src1, dst1}, {src2, dst2}, {src3, dst3}}};
  clear_targets(pairs, capacity);
  if (freq >= 12) {
    for (int32_t j = 0; j < n_flows; ++j) place_flow(pairs, j, j + 1);
    return n_flows;
  }
  const bool shifted = modiff_yyyymmdd(conv_julian_to_yyyymmdd(pay_dates[0]), settle) == 0;
  const int32_t length = spread_length(settle, n_flows, pay_dates, shifted);
  const int32_t last = conv_julian_to_yyyymmdd(pay_dates[n_flows - 1]);
  if (length < 1 || length >= capacity || last < settle) return 0;
  int32_t k = 1;
  for (int32_t j = 0; j < n_flows; ++k) {
    // More than two flows in one month could push past the vectors: refuse the spread.
    if (k >= capacity) {
      clear_targets(pairs, capacity);
      return 0;
    }
    const int32_t month = addmo_yyyymmdd(settle, shifted ? k - 1 : k);
    if (modiff_yyyymmdd(month, conv_julian_to_yyyymmdd(pay_dates[j])) >= 0) {
      place_flow(pairs, j, k);
      ++j;
    }
  }
  return k - 1;
}
