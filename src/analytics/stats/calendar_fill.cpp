// The fill pass of the calendar method (see calendar_fill.h).
#include "analytics/stats/calendar_fill.h"

#include <algorithm>
#include <optional>

#include "analytics/stats/dm_index.h"
#include "analytics/stats/statsparam_fill.h"
#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "clock/index_setup.h"
#include "deal/errors/entity_errors.h"
#include "deal/record/deal_vectors.h"
#include "deal/threads/thread_access.h"
#include "util/calendar.h"

namespace {

constexpr int32_t kForecastIndex = 9999;    // the caller's forecast instead of an index
constexpr double kFloorOfTheBlock = 9999.0; // the floor setting that asks for the block's floor
constexpr int32_t kLagFromDate2 = 10000;    // lag codes counted from the second index date
constexpr int32_t kLookupCheckLevel = 10;   // the check level of the pass's look-ups, at most

// The calling thread's check level lowered to 10 for a look-up, and put back.
class lookup_level_scope {
 public:
  explicit lookup_level_scope(cmop deal)
      : e_(cm_thread_get_cmoerrp(deal)), level_(e_->errchk_level) {
    if (level_ >= 12) e_->errchk_level = kLookupCheckLevel;
  }
  ~lookup_level_scope() { e_->errchk_level = level_; }
  lookup_level_scope(const lookup_level_scope &) = delete;
  lookup_level_scope &operator=(const lookup_level_scope &) = delete;

 private:
  cmoerrp e_;
  int32_t level_;
};

} // namespace

cm_calendar_fill::cm_calendar_fill(cmop deal, trp t, blkp b, int32_t start, int32_t n)
    : cm_calendar_index(deal, t, b, n), rec_(deal->stats.statsparamp.get()) {
  if (!rec_) return;
  rec_->sp_start_date = start;
  lag_ = rec_->sp_index_lag;
  on_ = true;
}

// A node's index becomes the one the pass reads: the node's own number, or for the tranche's
// own index and its floor the index of the node before.
void cm_calendar_fill::take_node(const ocmot_index_values &node) {
  if (cm_is_block_index_node(node.iv_index)) return;
  deal_->stats.dm_index = node.iv_index;
  if (node.iv_index == kForecastIndex) return;
  if (node.iv_index < 0 || node.iv_index > deal_->cmo_nindex_info)
    cm_index_errdieno(deal_, node.iv_index);
}

// The first lag of period i's look-ups: at the first period a positive lag counts down from
// the lag to 0, so that the positions 1 to lag + 1 are filled; later periods read lag 0.
int32_t cm_calendar_fill::first_countdown(int32_t i) const {
  return i == 1 && lag_ > 0 ? lag_ : 0;
}

// Where the value of period (or added month) i read at countdown K is kept: i shifted by the
// lag less the countdown for a positive lag.
int32_t cm_calendar_fill::position(int32_t i, int32_t K) const {
  return lag_ > 0 ? i + lag_ - K : i;
}

// The index value of the node for the coupon period whose index date is X (the clock standing
// at the period's end P, with the stage there current). With a lag the look-up reads the index
// the lag code's months before the period of P.
double cm_calendar_fill::value(const ocmot_index_values &node, int32_t X, bool forced, int32_t P,
                               int32_t K) {
  if (deal_->stats.dm_index == kForecastIndex && !cm_is_block_index_node(node.iv_index))
    return cm_get_DM_index_from_fcastp(deal_, X);
  const index_choice c = choose(node.iv_index, false);
  if (c.index < 0 || c.index > deal_->cmo_nindex_info) {
    cm_index_errdieno(deal_, c.index);
    return 0.0;
  }
  int32_t lag = 0;
  if (lag_ != 0 && b_) {
    deal_->clock.idx_need_date2 = P;
    lag = kLagFromDate2 + pay_freq() + K;
  }
  double v = 0.0;
  {
    lookup_level_scope level(deal_);
    v = cm_get_index_val2(deal_, c.index, c.subname, nullptr, c.own ? b_ : nullptr, lag);
  }
  // The floor node holds the block's floor (the floor setting itself without a block).
  if (node.iv_index == CMO_IV_INDEX_FLOOR)
    v = b_ ? cm_index_floor_for_dm(deal_, b_) : kFloorOfTheBlock;
  const double start = start_value(c.index, forced);
  return start > 0.0 ? start : v;
}

void cm_calendar_fill::store(ocmot_index_values &node, int32_t q, double v) {
  if (q < 0 || static_cast<size_t>(q) >= node.iv_values.size()) return;
  node.iv_values[static_cast<size_t>(q)] = v;
  node.iv_n = std::max(node.iv_n, q + 1);
}

void cm_calendar_fill::period(int32_t i, int32_t P, int32_t per, int32_t D, int32_t dc) {
  if (!on_) return;
  const size_t k = static_cast<size_t>(i);
  if (k >= rec_->sp_vdates.size()) return;
  const bool ends = ends_coupon(per) || i == n_;
  const int32_t E = coupon_end(i, P, per);
  std::optional<cm_block_stage_scope> at_E;
  if (b_) at_E.emplace(b_, cm_block_stage_in_force(deal_, b_, E));
  bool forced = false;
  int32_t X = 0;
  {
    cm_index_dates_scope saved(deal_);
    X = index_date_of(E, true, forced);
    deal_->clock.idx_need_date = X;
    deal_->clock.idx_curper = CMO_IDX_CURPER_DERIVE;
    for (ocmot_index_values *node = rec_->sp_index_list.get(); node; node = node->iv_next.get()) {
      for (int32_t K = first_countdown(i); K >= 0; --K) {
        take_node(*node);
        const double v = value(*node, X, forced, P, K);
        store(*node, position(i, K), v);
        if (k < deal_->stats.stats_vindex.size()) deal_->stats.stats_vindex[k] = v;
      }
    }
  }
  rec_->sp_vdates[k] = D;
  // A period inside a coupon period has no index date of its own unless an output block wants
  // the walk's values.
  const cmo_stats_fields &st = deal_->stats;
  const bool outputs = (st.stats_keep_df && !st.stats_vdf.empty()) || !st.stats_vindex.empty();
  rec_->sp_vreset_dates[k] = ends || outputs ? X : 0;
  if (k < rec_->sp_vdaycount.size()) rec_->sp_vdaycount[k] = dc;
  at_E.reset();
  if (i == n_) extend(P, dc);
}

// The stream carried on from its last pay date P to the block's next coupon date, with zero
// cash flows, unadjusted pay dates and the index values projected for each added month.
void cm_calendar_fill::extend(int32_t P, int32_t dc) {
  if (!b_) return;
  const int32_t per = cm_deal_paydate_to_curper(deal_, P);
  int32_t x = 0;
  if (!nominal_coupon(per)) {
    rec_->sp_vreset_dates[static_cast<size_t>(n_)] = 0;
    const int32_t coupon = cmo_blk_paydate_to_int_paydate(deal_, b_, P, 1);
    x = (coupon / 10000 - P / 10000) * 12 + (coupon / 100 % 100 - P / 100 % 100);
  }
  // A negative lag reads ahead: the stream is carried that many months further.
  if (lag_ < 0) x -= lag_;
  const int32_t room = deal_->vect_len + 21;
  for (int32_t j = n_ + 1; j <= n_ + x && j < room; ++j) {
    const size_t k = static_cast<size_t>(j);
    if (k >= rec_->sp_vdates.size()) break;
    const int32_t G = addmo_yyyymmdd(P, j - n_);
    const int32_t Gper = cm_deal_paydate_to_curper(deal_, G);
    cm_index_dates_scope saved(deal_);
    cm_block_stage_scope at_G(b_, cm_block_stage_in_force(deal_, b_, G));
    const int32_t X = cm_blk_paydate_to_idx_need_date(deal_, b_, next_day(G), 1, 0);
    rec_->sp_vreset_dates[k] = nominal_coupon(Gper) ? X : 0;
    rec_->sp_nper = std::max(rec_->sp_nper, j + std::max(lag_, 0));
    rec_->sp_vdates[k] = G;
    // The cash-flow and principal vectors are the statistics block's, borrowed read-only: the
    // block builder leaves its entries past the stream at 0.
    if (k < rec_->sp_vdaycount.size()) rec_->sp_vdaycount[k] = dc;
    deal_->clock.idx_need_date = X;
    deal_->clock.idx_need_date2 = G;
    deal_->clock.idx_curper = CMO_IDX_CURPER_DERIVE;
    for (ocmot_index_values *node = rec_->sp_index_list.get(); node; node = node->iv_next.get())
      for (int32_t K = first_countdown(n_); K >= 0; --K) {
        take_node(*node);
        if (node->iv_index == CMO_IV_INDEX_FLOOR) {
          store(*node, position(j, K), cm_index_floor_for_dm(deal_, b_));
          continue;
        }
        const index_choice c = choose(node->iv_index, false);
        double v = 0.0;
        if (c.index >= 0 && c.index <= deal_->cmo_nindex_info) {
          v = cm_get_index_val2(deal_, c.index, c.subname, nullptr, c.own ? b_ : nullptr,
                                kLagFromDate2 + pay_freq() + K);
        } else {
          cm_index_errdieno(deal_, c.index);
        }
        store(*node, position(j, K), v);
      }
  }
}
