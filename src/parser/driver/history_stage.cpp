// The latest update and the update history of a deal (see parser/driver/history_stage.h).
#include "parser/driver/history_stage.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "clock/deal_clock.h"
#include "clock/settlement_info.h"
#include "clock/start_values.h"
#include "clock/tranche_balances.h"
#include "clock/update_files.h"
#include "clock/update_history.h"
#include "parser/driver/update_frames.h"
#include "util/calendar.h"

namespace {

// The clock's update dates, the history date, the simulation mark and the parse kind as a stage
// found them; put back when the stage ends, whichever way it ends. With `tranches` the tranches
// are put back to the values the latest update left as well.
class update_state_guard {
 public:
  update_state_guard(cmop deal, bool tranches)
      : deal_(deal), tranches_(tranches), cdu_date_(deal->clock.cdu_date),
        cur_cdu_date_(deal->clock.cur_cdu_date), history_date_(deal->hdr.history_date),
        simulating_(deal->hdr.simulating_paiddown), kind_(deal->rec_file_kind),
        uncaught_(std::uncaught_exceptions()) {}
  ~update_state_guard() {
    // The ordinary way out restores the tranches itself. On the way out of an error a second
    // error of the restore (a rating text that cannot be copied) must not replace the first.
    if (tranches_ && std::uncaught_exceptions() > uncaught_) {
      try {
        cm_save_restore_cdu_info(deal_, CMO_CDU_SHADOW_LATEST, 1);
      } catch (...) {
      }
    }
    deal_->clock.cdu_date = cdu_date_;
    deal_->clock.cur_cdu_date = cur_cdu_date_;
    deal_->hdr.history_date = history_date_;
    deal_->hdr.simulating_paiddown = simulating_;
    deal_->rec_file_kind = kind_;
  }
  update_state_guard(const update_state_guard &) = delete;
  update_state_guard &operator=(const update_state_guard &) = delete;

 private:
  cmop deal_;
  bool tranches_;
  int32_t cdu_date_, cur_cdu_date_, history_date_;
  uint8_t simulating_, kind_;
  int uncaught_;
};

// The paid-down update: no balance and a factor of 0 everywhere.
void pay_everything_down(cmop deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    t->t_bal = t->t_bal_cdu = t->t_rep_balance = 0.0;
    t->t_factor = 0.0;
  }
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    b->blk_curbal = 0.0;
    b->blk_factor = b->blk_upd_factor = 0.0;
  }
}

void save_month_entries(cmop deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) cm_save_hist_tr_info(deal, t);
}

// What a BLOCK record of an update file sets, as the latest update left it. The history months
// are read after the latest update; the run starts from the latest update's blocks, so the
// history stepping puts these back before the latest month's entries and values are kept, and
// also when a history month fails, as it does with the tranches.
struct latest_block_values {
  blkp b;
  double curbal, factor, upd_factor, auw, cdu_coupon, cdu_couponcap_rate;
  double accum_shortfall[CMO_N_SHORTFALL_KINDS];
};

class latest_blocks_guard {
 public:
  explicit latest_blocks_guard(cmop deal) {
    for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
      latest_block_values v{b, b->blk_curbal, b->blk_factor, b->blk_upd_factor, b->blk_auw,
                            b->blk_cdu_coupon, b->blk_cdu_couponcap_rate, {}};
      std::copy(std::begin(b->blk_accum_shortfall), std::end(b->blk_accum_shortfall),
                v.accum_shortfall);
      kept_.push_back(v);
    }
  }
  ~latest_blocks_guard() { restore(); }
  latest_blocks_guard(const latest_blocks_guard &) = delete;
  latest_blocks_guard &operator=(const latest_blocks_guard &) = delete;

  void restore() const {
    for (const latest_block_values &v : kept_) {
      blkp b = v.b;
      b->blk_curbal = v.curbal;
      b->blk_factor = v.factor;
      b->blk_upd_factor = v.upd_factor;
      b->blk_auw = v.auw;
      b->blk_cdu_coupon = v.cdu_coupon;
      b->blk_cdu_couponcap_rate = v.cdu_couponcap_rate;
      std::copy(std::begin(v.accum_shortfall), std::end(v.accum_shortfall),
                b->blk_accum_shortfall);
    }
  }

 private:
  std::vector<latest_block_values> kept_;
};

bool paid_down_by(const cmo *deal, int32_t month) {
  return deal->paid_down_date && deal->clock.paiddown_cdu_date &&
         month >= deal->clock.paiddown_cdu_date;
}

// The month holds an update file: its own, or a section of the CDA collection.
bool month_has_update(cmop deal, int32_t month, int32_t cda_earliest, int32_t cda_latest) {
  return cm_cdu_file_exists(deal, month) ||
         (cda_earliest && month >= cda_earliest && month <= cda_latest);
}

// An update file exists for the first pay-rule update month after the latest update (a newer
// update the deal was not read for, as the search stopped at its settlement date).
uint8_t newer_update_exists(cmop deal) {
  const cmo_clock &c = deal->clock;
  if (!c.latest_cdu_date || !c.curper_anchor_date) return 0;
  for (int32_t k = 1; k <= CMO_CDU_SEARCH_MONTHS; ++k) {
    const int32_t month = addmo_yyyymmdd(c.latest_cdu_date, k);
    if (cm_is_payrule_cdu_date(deal, month)) return cm_cdu_file_exists(deal, month) ? 1 : 0;
  }
  return 0;
}

} // namespace

bool cm_deal_paid_down_at_latest(const cmo *deal) {
  const cmo_clock &c = deal->clock;
  return deal->paid_down_date && (!c.latest_cdu_date || paid_down_by(deal, c.latest_cdu_date));
}

void cm_simulate_paiddown_cdu(cmop deal) {
  cmo_clock &c = deal->clock;
  update_state_guard guard(deal, false);
  const int32_t date = c.latest_cdu_date ? c.latest_cdu_date : c.paiddown_cdu_date;
  deal->rec_file_kind = CMO_PARSE_UPDATE_FILE;
  deal->hdr.simulating_paiddown = 1;
  c.simulated_cdu_date = date;
  c.cdu_date = date;
  pay_everything_down(deal);
  if (!c.latest_cdu_date) c.latest_cdu_date = date;
}

void cm_drive_latest_cdu(cmop deal) {
  cmo_clock &c = deal->clock;
  cm_determine_settle_date(deal);
  if (!c.cdu_dates_determined) cm_determine_cdu_dates(deal);
  c.newer_cdu_exists = newer_update_exists(deal);
  if (deal->paid_down_date && !c.paiddown_cdu_date)
    c.paiddown_cdu_date = cm_deal_paydate_to_cdu_date(deal, deal->paid_down_date);
  cm_save_restore_cdu_info(deal, CMO_CDU_SHADOW_BEFORE_UPDATES, 0);
  cm_keep_deal_file_start_values(deal);
  if (cm_deal_paid_down_at_latest(deal)) {
    cm_simulate_paiddown_cdu(deal);
  } else if (c.latest_cdu_date) {
    cm_pars_cdu(deal, c.latest_cdu_date);
    cm_accept_partial_latest_cdu(deal);
  }
  // Without an update file the deal file's balances are the latest ones: the tranche start
  // balances, the credit-support balances and the run's deal balance read them there.
  cm_keep_latest_cdu_bals(deal);
  if (c.latest_cdu_date) cm_keep_latest_start_values(deal);
  // The settlement information of the blocks and tranches (settle period, days to the next
  // payment and accrued): from the latest update's balances, or the deal file's without one.
  cm_recalc_coupons_info(deal, 1);
  cm_save_restore_cdu_info(deal, CMO_CDU_SHADOW_LATEST, 0);
  deal->rec_file_kind = CMO_PARSED;
}

std::vector<int32_t> cm_history_cdu_dates(cmop deal) {
  const int32_t latest = deal->clock.latest_cdu_date;
  std::vector<int32_t> months;
  if (!latest) return months;
  const int32_t limit = CMO_CDU_SEARCH_MONTHS;
  const int32_t wanted = deal->unlimited_hist ? limit : std::clamp(deal->use_hist, 0, limit);
  int32_t cda_latest = 0, cda_earliest = 0;
  cm_get_cda_dates(deal, latest, &cda_latest, &cda_earliest);
  const int32_t bound = deal->clock.earliest_cdu_bound;
  for (int32_t k = 1; k <= wanted; ++k) {
    const int32_t month = addmo_yyyymmdd(latest, -k);
    if ((bound && month < bound) || !month_has_update(deal, month, cda_earliest, cda_latest))
      break;
    months.push_back(month);
  }
  std::reverse(months.begin(), months.end());
  return months;
}

void cm_drive_history_cdus(cmop deal) {
  cmo_clock &c = deal->clock;
  if (!c.latest_cdu_date) return;
  c.hist_cdu_dates = cm_history_cdu_dates(deal);
  c.n_hist_pers = static_cast<int32_t>(c.hist_cdu_dates.size());
  const int32_t first = c.hist_cdu_dates.empty() ? c.latest_cdu_date : c.hist_cdu_dates.front();
  c.first_hist_per = c.curper_anchor_date ? cm_cdu_date_to_curper(deal, first) : 0;
  c.hist_per_offset = c.first_hist_per - 1;
  update_state_guard guard(deal, true);
  deal->hdr.history_date = c.latest_cdu_date;
  const latest_blocks_guard latest_blocks(deal);
  for (int32_t month : c.hist_cdu_dates) {
    cm_save_restore_cdu_info(deal, CMO_CDU_SHADOW_BEFORE_UPDATES, 1);
    if (paid_down_by(deal, month)) pay_everything_down(deal);
    else cm_pars_cdu(deal, month);
    c.cdu_date = c.cur_cdu_date = month;
    save_month_entries(deal);
  }
  cm_save_restore_cdu_info(deal, CMO_CDU_SHADOW_LATEST, 1);
  latest_blocks.restore();
  c.cdu_date = c.cur_cdu_date = c.latest_cdu_date;
  save_month_entries(deal);
  cm_save_hist_deal_info(deal);
}
