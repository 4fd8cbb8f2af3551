// The rates of the calendar method's discounting over a projected index (see calendar_margin.h).
#include "analytics/stats/calendar_margin.h"

#include <optional>

#include "analytics/stats/aux_vects.h"
#include "analytics/stats/dm_index.h"
#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/index_setup.h"
#include "deal/errors/entity_errors.h"
#include "parser/front/expr_eval.h"

namespace {

constexpr int32_t kForecastIndex = 9999;    // the caller's forecast instead of an index
constexpr double kFloorOfTheBlock = 9999.0; // the floor setting that asks for the block's floor
constexpr int32_t kLagFromDate2 = 10000;    // lag codes counted from the second index date
constexpr int32_t kDiscMargin = 3;

} // namespace

cm_calendar_margin::cm_calendar_margin(cmop deal, trp t, blkp b, int32_t mode, int32_t n,
                                       double rate)
    : cm_calendar_index(deal, t, b, n), mode_(mode) {
  const cmo_stats_fields &s = deal->stats;
  if (mode_ != kDiscMargin) {
    // The cut drops the fraction, so 12.9 selects expression 12; numbers start at 1, and 0 leaves
    // the walk not computable.
    const int32_t k = static_cast<int32_t>(rate);
    const cmo_items &items = deal->items;
    if (k >= 1 && k <= items.arg_expr_n && items.arg_expr_tab) expr_ = items.arg_expr_tab[k];
    computable_ = expr_ != nullptr;
    return;
  }
  margin_ = rate;
  if (!t_ && s.dm_index != kForecastIndex) {
    computable_ = false;
    return;
  }
  // The caller's forecast is read by date alone, so it needs neither a lag nor the index range
  // check below.
  if (s.dm_index == kForecastIndex) return;
  if (t_ && deal->ocmop && s.dm_lag_adjust != 0) {
    int32_t lag = cm_calc_index_lag_for_dm(deal, t_);
    // The setting caps a positive lag and never raises it: a lag of 3 becomes 2 under a setting of
    // 2, stays 3 under 5, and becomes 0 under -1. A lag of 0 or below is kept.
    if (lag > s.dm_lag_adjust && lag > 0) lag = s.dm_lag_adjust < 0 ? 0 : s.dm_lag_adjust;
    lag_ = lag;
  }
  if (s.dm_index < 0 || s.dm_index > deal->cmo_nindex_info) cm_index_errdieno(deal, s.dm_index);
}

int32_t cm_calendar_margin::freq() const {
  const cmo_stats_fields &s = deal_->stats;
  if (s.dm_freq > 0) return s.dm_freq;
  const OCMO *h = deal_->ocmop;
  if (s.in_stats_call == 1 && h && h->ocmo_stats_yld_freq > 0) return h->ocmo_stats_yld_freq;
  return 12;
}

// The last period counts as an end even inside a coupon period, as it does in coupon_end.
bool cm_calendar_margin::ends(int32_t i, int32_t per) const { return ends_coupon(per) || i == n_; }

// The index value of the coupon period whose index date is X and that ends at E.
double cm_calendar_margin::index_value(int32_t X, int32_t E, bool forced) {
  const cmo_stats_fields &s = deal_->stats;
  if (s.dm_index == kForecastIndex) return cm_get_DM_index_from_fcastp(deal_, X);
  const index_choice c = choose(s.dm_index, s.dm_use_own_index != 0);
  if (c.index < 0 || c.index > deal_->cmo_nindex_info) {
    cm_index_errdieno(deal_, c.index);
    return 0.0;
  }
  int32_t lag = 0;
  if (lag_ != 0 && b_) {
    deal_->clock.idx_need_date2 = cmo_blk_paydate_to_int_paydate(deal_, b_, E, 1);
    // With a pay frequency of 3 and a lag of 1 the code is 10000 + 3 + 1 = 10004, so
    // idx_need_date2 has to be set before the look-up.
    lag = kLagFromDate2 + pay_freq() + lag_;
  }
  double v = cm_get_index_val2(deal_, c.index, c.subname, nullptr, c.own ? b_ : nullptr, lag);
  double floor = s.dm_index_floor;
  if (floor == kFloorOfTheBlock) floor = b_ ? cm_index_floor_for_dm(deal_, b_) : floor;
  // A floor of 0 means no floor; with a floor of 1.5 a value of 1.2 becomes 1.5. The start value
  // below replaces the result after flooring and is not floored itself.
  if (floor != 0.0 && v < floor) v = floor;
  const double start = start_value(c.index, forced);
  return start > 0.0 ? start : v;
}

double cm_calendar_margin::value(int32_t i, int32_t P, int32_t per) {
  const int32_t E = coupon_end(i, P, per);
  std::optional<cm_block_stage_scope> at_E;
  // The stage in force at E has to be current before the index date is found, since the pay
  // frequency and the index sub-name are read from the current stage.
  if (b_) at_E.emplace(b_, cm_block_stage_in_force(deal_, b_, E));
  double v = 0.0;
  {
    cm_index_dates_scope saved(deal_);
    bool forced = false;
    // A hedge leg passes false, so its first coupon periods get no forced date. The expression is
    // evaluated with the index date set just below.
    const int32_t X = index_date_of(E, mode_ == kDiscMargin, forced);
    deal_->clock.idx_need_date = X;
    deal_->clock.idx_curper = CMO_IDX_CURPER_DERIVE;
    v = mode_ == kDiscMargin ? index_value(X, E, forced) : cm_eval_expr(deal_, expr_);
  }
  // Kept under the walk's period i, not under the period that ends the coupon.
  cm_stats_aux_put(deal_, 1, i, v);
  return v;
}
