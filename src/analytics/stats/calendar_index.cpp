// The index walk of the calendar method (see calendar_index.h).
#include "analytics/stats/calendar_index.h"

#include <algorithm>

#include "analytics/stats/statsparam_fill.h"
#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "clock/index_setup.h"
#include "deal/record/deal_vectors.h"
#include "util/calendar.h"

cm_index_dates_scope::cm_index_dates_scope(cmop deal)
    : c_(deal->clock), d1_(c_.idx_need_date), d2_(c_.idx_need_date2), per_(c_.idx_curper) {}

// Only the three index dates go back; curdate and curper stay where the walk moved them.
cm_index_dates_scope::~cm_index_dates_scope() {
  c_.idx_need_date = d1_;
  c_.idx_need_date2 = d2_;
  c_.idx_curper = per_;
}

bool cm_is_block_index_node(int32_t index) {
  return index == CMO_IV_OWN_INDEX || index == CMO_IV_INDEX_FLOOR;
}

void cm_calendar_set_clock(cmop deal, int32_t date, int32_t per) {
  deal->curdate = date;
  deal->curper = per;
}

cm_calendar_index::cm_calendar_index(cmop deal, trp t, blkp b, int32_t n)
    : deal_(deal), t_(b ? t : nullptr), b_(b), n_(n) {}

bool cm_calendar_ends_coupon(cmop deal, blkp b, int32_t per) {
  return cm_block_pays_int_at(deal, b, per, CMO_OPTREDEEM_DUE_BIT) != 0;
}

bool cm_calendar_index::ends_coupon(int32_t per) const {
  return !t_ || cm_calendar_ends_coupon(deal_, b_, per);
}

bool cm_calendar_index::nominal_coupon(int32_t per) const {
  return cm_is_block_nominal_pay_per(deal_, b_, per) != 0;
}

int32_t cm_calendar_index::next_day(int32_t date) const {
  const int32_t next = b_->blk_base_stage.stage_nextpay;
  // Only the day comes from the next pay date: 20240315 with a next pay date of 20240425 gives
  // 20240325.
  return next > 0 ? date / 100 * 100 + next % 100 : date;
}

int32_t cm_calendar_index::pay_freq() const {
  return std::max<int32_t>(b_->blk_cur_stage->stage_freq, 1);
}

// The clock follows every step because the coupon test is evaluated at the clock's period. From
// period 4 with the next coupon at period 6, the loop steps twice and returns the date of period
// 6. It never steps past period n_, so a stream that stops inside a coupon period ends there.
int32_t cm_calendar_index::coupon_end(int32_t i, int32_t P, int32_t per) {
  cm_calendar_set_clock(deal_, P, per);
  int32_t E = P;
  int32_t Eper = per;
  for (int32_t j = i + 1; !ends_coupon(Eper) && j <= n_; ++j) {
    E = addmo_yyyymmdd(E, 1);
    ++Eper;
    if (b_) E = E / 100 * 100 + cm_get_block_paydd(deal_, b_, Eper);
    cm_calendar_set_clock(deal_, E, Eper);
  }
  return E;
}

int32_t cm_calendar_index::index_date_of(int32_t E, bool first_periods, bool &forced) {
  forced = false;
  const cmo_clock &c = deal_->clock;
  const int32_t offset = c.dci.dci_idx_deal_offset;
  if (!b_) {
    // With an offset of 1 and a frequency of 3, 20240615 goes back 1 + 3 - 1 = 3 months to
    // 20240315.
    if (c.dci.dci_freq > 1) return addmo_yyyymmdd(deal_->curdate, -(offset + c.dci.dci_freq - 1));
    return addmo_yyyymmdd(deal_->curdate, -offset);
  }
  int32_t X = cm_blk_paydate_to_idx_need_date(deal_, b_, next_day(E), 1, 0);
  // The clock must already stand at the coupon end: with a frequency of 3 this branch is taken
  // only while that end lies in deal period 3 or earlier.
  if (first_periods && deal_->curper <= pay_freq()) {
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

cm_calendar_index::index_choice cm_calendar_index::choose(int32_t index, bool use_own) const {
  index_choice c;
  const int32_t dm_index = deal_->stats.dm_index;
  // The statistics' dm_index is the starting choice; the argument only tells whether the block's
  // own index is meant. The fill pass therefore sets dm_index from its node before it calls this.
  c.index = dm_index;
  const bool own_index = use_own || cm_is_block_index_node(index);
  if (b_ && (b_->blk_index == dm_index || own_index)) {
    c.own = true;
    c.subname = b_->blk_cur_stage->stage_index_subname;
    // A block that does not float, or has a negative index, keeps dm_index but still lends its
    // sub-name and terms.
    if (own_index && b_->blk_float && b_->blk_index >= 0) c.index = b_->blk_index;
  }
  const char *handle_sub =
      deal_->ocmop ? deal_->ocmop->ocmo_calc_disc_margin_index_subname : nullptr;
  if (!use_own && handle_sub && *handle_sub) c.subname = handle_sub;
  return c;
}

double cm_calendar_index::start_value(int32_t index, bool forced) const {
  // A result of 0 tells the caller to keep the value it looked up.
  if (!b_ || !forced || deal_->curper > pay_freq()) return 0.0;
  if (index < 0 || index > deal_->cmo_nindex_info || !deal_->vindex_info) return 0.0;
  const cmo_vindex_info *entry = deal_->vindex_info[index];
  return entry && entry->cmi_init_value > 0.0 ? entry->cmi_init_value : 0.0;
}
