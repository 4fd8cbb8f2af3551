// Sinking funds and the index forecast of the bond calculator. A list of dated sinking-fund
// payments is mapped onto the bond's coupon dates, or a linear fund (from a start date to an
// end date, leaving a percentage of face) is laid on them; both fill bd_sink_amounts, the
// principal redeemed at each coupon date. The index forecast fills the index level of each
// remaining coupon of an index-linked bond from a base level and a constant growth rate.
#include <cmath>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/bond_record.h"
#include "analytics/bond/coupon_schedule.h"
#include "util/daycount.h"

namespace {

// A payment within this many days of a coupon date belongs to that coupon.
constexpr int32_t kNearCoupon = 4;

bool linear_fund_given(const bd *b) {
  return b->bd_sink_start_year != 0 && b->bd_sink_start_month != 0 && b->bd_sink_end_month != 0 &&
         b->bd_sink_freq != 0 && b->bd_sink_freq <= 12;
}

} // namespace

extern "C" int32_t bond__index_forecast(bd *b, double current, double base, int32_t months, double growth) {
  const int32_t n = n_coups(b);
  if (n < 1 || base < 1e-5 || !b->bd_index || !bd_fits(b, n)) return 1;
  const double g = 1.0 + growth / 100.0, per = 12.0 / (b->bd_freq < 1 ? 1 : b->bd_freq);
  b->bd_index[0] = current;
  for (int32_t i = 1; i < n; ++i)
    b->bd_index[i] = g > 0.0 ? base * std::pow(g, ((i - 1) * per + months) / 12.0) : 0.0;
  b->bd_n_index = n;
  return 0;
}

extern "C" int32_t bond__sink_sched(bd *b, int32_t n, const int32_t *dates, const double *amounts) {
  b->bd_n_sink = 0;
  if (n < 1 || !dates || !amounts || !b->bd_sink_amounts) return 0;
  const bd_date settle = bd_settle(b).get(), maturity = bd_maturity(b).get();
  if (!bd_valid(settle) || !bd_valid(maturity) || b->bd_freq < 1) return -1;
  bd_date coupon = maturity;
  const int32_t m = bd_next_coupon(b, coupon);
  if (m < 1 || dates[0] > bd_serial(maturity) || !bd_fits(b, m)) return 0;
  auto days_before = [&](int32_t j, bd_date c) { return bd_days(bd_from_serial(dates[j]), c, b->bd_basis); };
  double paid = 0.0, mapped = 0.0;
  int32_t j = 0;
  while (j < n && days_before(j, coupon) > kNearCoupon) paid += amounts[j++];
  if (j == n) return 0;
  if (paid > b->bd_face) return -1;
  for (int32_t i = 0; i < m; ++i) b->bd_sink_amounts[i] = 0.0;
  {
    bd_restore_date keep_settle(bd_settle(b));
    for (int32_t i = 0; i < m && j < n; ++i) {
      while (j < n && days_before(j, coupon) > kNearCoupon) b->bd_sink_amounts[i] += amounts[j++];
      if (j < n && std::abs(days_before(j, coupon)) <= kNearCoupon) b->bd_sink_amounts[i] += amounts[j++];
      if (j == n) break;
      bd_settle(b).set(coupon);
      bd_date next = maturity;
      bd_next_coupon(b, next);
      coupon = next;
    }
  }
  for (int32_t i = 0; i < m; ++i) mapped += b->bd_sink_amounts[i];
  if (paid + mapped > b->bd_face) return -1;
  b->bd_sink_amounts[m - 1] += b->bd_face - (paid + mapped);
  b->bd_face -= paid;
  b->bd_n_sink = m;
  return m;
}

extern "C" int32_t bond_sink(bd *b) {
  const int32_t n = b->bd_n_flows;
  if (!linear_fund_given(b)) return b->bd_n_sink == n || b->bd_n_sink < 1 ? 0 : 1;
  if (n < 1 || !bd_fits(b, n + 1)) return 1;
  for (int32_t i = 0; i <= n; ++i) b->bd_sink_amounts[i] = 0.0;
  const int32_t freq = b->bd_sink_freq;
  bd_date start{b->bd_sink_start_month, b->bd_sink_start_day, b->bd_sink_start_year};
  const bd_date end{b->bd_sink_end_month, b->bd_sink_end_day, b->bd_sink_end_year};
  bd_date before = start;
  bd_time_prev(&before.m, &before.d, &before.y, freq);
  const double step = -bd__lin_delta(before.m, before.d, before.y, end.m, end.d, end.y, 100.0, b->bd_sink_end_pct, freq);
  const bd_date settle = bd_settle(b).get(), maturity = bd_maturity(b).get();
  double total = 0.0;
  for (bd_date d = start; !bd_after(d, end) && bd_before(d, maturity); bd_time_next(&d.m, &d.d, &d.y, freq)) {
    const double t = orvex_fracann(settle.m, settle.d, settle.y, d.m, d.d, d.y, b->bd_basis);
    if (t > 0.0) {
      const int32_t index = static_cast<int32_t>(std::ceil(t * b->bd_freq)) - 1;
      if (index < n) b->bd_sink_amounts[index] += step / 100.0 * b->bd_face;
    }
    total += step;
  }
  b->bd_sink_amounts[n - 1] += (1.0 - total / 100.0) * b->bd_face;
  b->bd_n_sink = n;
  return 0;
}
