// The fill pass of the calendar method (see calendar_fill.h).
#include "analytics/stats/calendar_fill.h"

#include <algorithm>
#include <optional>

#include "analytics/stats/dm_index.h"
#include "analytics/stats/statsparam_fill.h"
#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "clock/index_setup.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal_vectors.h"
#include "deal/threads/thread_access.h"
#include "util/calendar.h"

namespace {

constexpr int32_t kForecastIndex = 9999;    // the caller's forecast instead of an index
constexpr double kFloorOfTheBlock = 9999.0; // the floor setting that asks for the block's floor
constexpr int32_t kLagFromDate2 = 10000;    // lag codes counted from the second index date
constexpr int32_t kLookupCheckLevel = 10;   // the check level of the pass's look-ups, at most

// The clock's index dates, put back at the end of the scope.
class index_dates_scope {
 public:
  explicit index_dates_scope(cmop deal)
      : c_(deal->clock), d1_(c_.idx_need_date), d2_(c_.idx_need_date2), per_(c_.idx_curper) {}
  ~index_dates_scope() {
    c_.idx_need_date = d1_;
    c_.idx_need_date2 = d2_;
    c_.idx_curper = per_;
  }
  index_dates_scope(const index_dates_scope &) = delete;
  index_dates_scope &operator=(const index_dates_scope &) = delete;

 private:
  cmo_clock &c_;
  int32_t d1_, d2_, per_;
};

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

bool is_block_node(int32_t index) {
  return index == CMO_IV_OWN_INDEX || index == CMO_IV_INDEX_FLOOR;
}

int32_t pay_freq(blkp b) { return std::max<int32_t>(b->blk_cur_stage->stage_freq, 1); }

void set_clock(cmop deal, int32_t date, int32_t per) {
  deal->curdate = date;
  deal->curper = per;
}

} // namespace

cm_calendar_fill::cm_calendar_fill(cmop deal, trp t, blkp b, int32_t start, int32_t n)
    : deal_(deal), t_(b ? t : nullptr), b_(b), rec_(deal->stats.statsparamp.get()), n_(n) {
  if (!rec_) return;
  rec_->sp_start_date = start;
  if (rec_->sp_index_lag != 0) {
    cm_not_supported(deal, "Lagged index projection of the statistics fill",
                     "cm_stats_docalc_using_calendar");
    return;
  }
  on_ = true;
}

bool cm_calendar_fill::ends_coupon(int32_t per) const {
  if (!t_) return true;
  return cm_block_pays_int_in_per(deal_, b_, per, 0, CMO_OPTREDEEM_DUE_BIT) != 0;
}

// The coupon-period test by the block's nominal-pay or frequency rule alone.
bool cm_calendar_fill::nominal_coupon(int32_t per) const {
  return cm_is_block_nominal_pay_per(deal_, b_, per) != 0;
}

// The date with its day replaced by the day of the block's NEXT pay date, when it has one.
int32_t cm_calendar_fill::next_day(int32_t date) const {
  const int32_t next = b_->blk_base_stage.stage_nextpay;
  return next > 0 ? date / 100 * 100 + next % 100 : date;
}

// The index date of the coupon period that ends at E (the clock standing at E); `forced` tells
// that the period took the index start date instead of its own.
int32_t cm_calendar_fill::index_date_of(int32_t E, bool &forced) {
  forced = false;
  const cmo_clock &c = deal_->clock;
  const int32_t offset = c.dci.dci_idx_deal_offset;
  if (!b_) {
    if (c.dci.dci_freq > 1) return addmo_yyyymmdd(deal_->curdate, -(offset + c.dci.dci_freq - 1));
    return addmo_yyyymmdd(deal_->curdate, -offset);
  }
  int32_t X = cm_blk_paydate_to_idx_need_date(deal_, b_, next_day(E), 1, 0);
  if (deal_->curper <= pay_freq(b_)) {
    // The first coupon periods of a deal whose index values were neither loaded nor used take
    // the index as of the period the run starts projecting from.
    const bool history = c.idx_hist_state == 2 || deal_->coll.index_used;
    if (!history) {
      X = cm_curper_to_deal_paydate(deal_, c.indexper - offset);
      forced = true;
    } else {
      X = cm_curper_to_deal_paydate(deal_, cm_blk_curdate_to_idx_need_curper(deal_, b_));
    }
  }
  return X;
}

// A node's index becomes the one the pass reads: the node's own number, or for the tranche's
// own index and its floor the index of the node before.
void cm_calendar_fill::take_node(const ocmot_index_values &node) {
  if (is_block_node(node.iv_index)) return;
  deal_->stats.dm_index = node.iv_index;
  if (node.iv_index == kForecastIndex) return;
  if (node.iv_index < 0 || node.iv_index > deal_->cmo_nindex_info)
    cm_index_errdieno(deal_, node.iv_index);
}

cm_calendar_fill::node_choice cm_calendar_fill::choose(const ocmot_index_values &node) const {
  node_choice c;
  const int32_t dm_index = deal_->stats.dm_index;
  c.index = dm_index;
  if (b_ && (b_->blk_index == dm_index || is_block_node(node.iv_index))) {
    c.own = true;
    c.subname = b_->blk_cur_stage->stage_index_subname;
    if (is_block_node(node.iv_index) && b_->blk_float && b_->blk_index >= 0)
      c.index = b_->blk_index;
  }
  const char *handle_sub =
      deal_->ocmop ? deal_->ocmop->ocmo_calc_disc_margin_index_subname : nullptr;
  if (handle_sub && *handle_sub) c.subname = handle_sub;
  return c;
}

// The index value of the node for the coupon period whose index date is X (the clock standing
// at the period's end, with the stage there current).
double cm_calendar_fill::value(const ocmot_index_values &node, int32_t X, bool forced) {
  if (deal_->stats.dm_index == kForecastIndex && !is_block_node(node.iv_index))
    return cm_get_DM_index_from_fcastp(deal_, X);
  const node_choice c = choose(node);
  if (c.index < 0 || c.index > deal_->cmo_nindex_info) {
    cm_index_errdieno(deal_, c.index);
    return 0.0;
  }
  double v = 0.0;
  {
    lookup_level_scope level(deal_);
    v = cm_get_index_val2(deal_, c.index, c.subname, nullptr, c.own ? b_ : nullptr, 0);
  }
  // The floor node holds the block's floor (the floor setting itself without a block).
  if (node.iv_index == CMO_IV_INDEX_FLOOR)
    v = b_ ? cm_index_floor_for_dm(deal_, b_) : kFloorOfTheBlock;
  const cmo_vindex_info *entry = deal_->vindex_info ? deal_->vindex_info[c.index] : nullptr;
  if (b_ && deal_->curper <= pay_freq(b_) && forced && entry && entry->cmi_init_value > 0.0)
    v = entry->cmi_init_value;
  return v;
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
  set_clock(deal_, P, per);
  const bool ends = ends_coupon(per) || i == n_;
  // The index values are projected for every period; the record's own index date only for the
  // periods that end a coupon period.
  int32_t E = P;
  int32_t Eper = per;
  for (int32_t j = i + 1; !ends_coupon(Eper) && j <= n_; ++j) {
    E = addmo_yyyymmdd(E, 1);
    ++Eper;
    if (b_) E = E / 100 * 100 + cm_get_block_paydd(deal_, b_, Eper);
    set_clock(deal_, E, Eper);
  }
  std::optional<cm_block_stage_scope> at_E;
  if (b_) at_E.emplace(b_, cm_block_stage_at(b_, E));
  bool forced = false;
  int32_t X = 0;
  {
    index_dates_scope saved(deal_);
    X = index_date_of(E, forced);
    deal_->clock.idx_need_date = X;
    deal_->clock.idx_curper = CMO_IDX_CURPER_DERIVE;
    for (ocmot_index_values *node = rec_->sp_index_list.get(); node; node = node->iv_next.get()) {
      take_node(*node);
      const double v = value(*node, X, forced);
      store(*node, i, v);
      if (k < deal_->stats.stats_vindex.size()) deal_->stats.stats_vindex[k] = v;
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
  if (nominal_coupon(per)) return;
  rec_->sp_vreset_dates[static_cast<size_t>(n_)] = 0;
  const int32_t coupon = cmo_blk_paydate_to_int_paydate(deal_, b_, P, 1);
  const int32_t x =
      (coupon / 10000 - P / 10000) * 12 + (coupon / 100 % 100 - P / 100 % 100);
  const int32_t room = deal_->vect_len + 21;
  for (int32_t j = n_ + 1; j <= n_ + x && j < room; ++j) {
    const size_t k = static_cast<size_t>(j);
    if (k >= rec_->sp_vdates.size()) break;
    const int32_t G = addmo_yyyymmdd(P, j - n_);
    const int32_t Gper = cm_deal_paydate_to_curper(deal_, G);
    index_dates_scope saved(deal_);
    cm_block_stage_scope at_G(b_, cm_block_stage_at(b_, G));
    const int32_t X = cm_blk_paydate_to_idx_need_date(deal_, b_, next_day(G), 1, 0);
    rec_->sp_vreset_dates[k] = nominal_coupon(Gper) ? X : 0;
    rec_->sp_nper = std::max(rec_->sp_nper, j);
    rec_->sp_vdates[k] = G;
    // The cash-flow and principal vectors are the statistics block's, borrowed read-only: the
    // block builder leaves its entries past the stream at 0.
    if (k < rec_->sp_vdaycount.size()) rec_->sp_vdaycount[k] = dc;
    deal_->clock.idx_need_date = X;
    deal_->clock.idx_need_date2 = G;
    deal_->clock.idx_curper = CMO_IDX_CURPER_DERIVE;
    for (ocmot_index_values *node = rec_->sp_index_list.get(); node; node = node->iv_next.get()) {
      take_node(*node);
      if (node->iv_index == CMO_IV_INDEX_FLOOR) {
        store(*node, j, cm_index_floor_for_dm(deal_, b_));
        continue;
      }
      const node_choice c = choose(*node);
      double v = 0.0;
      if (c.index >= 0 && c.index <= deal_->cmo_nindex_info) {
        v = cm_get_index_val2(deal_, c.index, c.subname, nullptr, c.own ? b_ : nullptr,
                              kLagFromDate2 + pay_freq(b_));
      } else {
        cm_index_errdieno(deal_, c.index);
      }
      store(*node, j, v);
    }
  }
}
