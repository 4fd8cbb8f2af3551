// Block coupons with caps and floors (see payment/interest/block_coupons.h).
#include "payment/interest/block_coupons.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "clock/index_setup.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/not_supported.h"
#include "deal/items/definevar_sticky.h"
#include "deal/items/shortfall_ignore.h"
#include "deal/runstate/engine_services.h"
#include "deal/runstate/schedule_values.h"
#include "parser/front/expr_eval.h"
#include "payment/interest/block_earnings.h"
#include "payment/interest/block_interest.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"
#include "util/payday_date.h"

namespace {

// A coupon-cap shortfall at or below this is no shortfall.
constexpr double kCouponCapShortfallFloor = 0.005;
// The shortfall kind whose accumulation the deal may ignore.
constexpr int32_t kCouponCapKind = CMO_SHORTFALL_COUPONCAP;

cmop top_of(cmop deal) { return deal->matriarch ? deal->matriarch : deal; }

int32_t cap_switch(cmop deal) {
  const OCMO *h = top_of(deal)->ocmop;
  return h ? h->ocmo_ignore_capflrs : CMO_CAPFLRS_APPLY;
}

bool caps_apply(int32_t S) { return S != CMO_CAPFLRS_IGNORE_ALL && S != CMO_CAPFLRS_IGNORE_CAPS; }
bool floors_apply(int32_t S) {
  return S != CMO_CAPFLRS_IGNORE_ALL && S != CMO_CAPFLRS_IGNORE_FLOORS;
}

// A computed margin or limit is stored back into its term while the deal is parsed and in the
// first-period run, so that later periods see the value the deal started with.
bool stores_back(cmop deal) {
  return deal->parse_status == CMO_PARSE_INTERFACE_EXPR ||
         (deal->parse_status != CMO_PARSE_NONE && deal->parse_status != CMO_PARSED) ||
         deal->store.first_period_run;
}

// Schedule n of the deal: through the schedule vector when it is made, else down the list.
schedp schedule_no(cmop deal, int32_t n) {
  if (n < 1 || n > deal->items.n_schedules) return nullptr;
  if (deal->items.cmo_vschedules) return deal->items.cmo_vschedules[n];
  schedp s = deal->items.schedules;
  for (int32_t k = 1; s && k < n; ++k) s = s->s_next;
  return s;
}

// A margin or index cap: a plain number, or 1e7 + n naming schedule n at the current date.
double term_value(cmop deal, double value) {
  if (value <= CMO_SCHEDULE_CODE) return value;
  const int32_t n = static_cast<int32_t>(value - CMO_SCHEDULE_CODE);
  schedp sched = schedule_no(deal, n);
  if (!sched) {
    cm_sched_errdieno(deal, n);
    return 0.0;
  }
  return cm_schedule_val(deal, sched, deal->curdate, 0);
}

// The dependence tracking around a formula of the block's coupon. The block's earnings of the
// period count as being computed (unless they already are computed), so that a formula asking
// for the block's own interest is refused as recursive, and the deal knows a coupon formula is
// running. With tracking (and no stated coupon) the evaluator's value flags start cleared, and
// what the formula read is recorded in b_coupon_dep. All of it is put back on every way out.
class tracked_eval {
public:
  tracked_eval(cmop deal, blkp block, int32_t track)
      : deal_(deal), block_(block), int_per_(block->b_int_per),
        in_formula_(deal->items.in_coupon_formula), dyn_(deal->items.dyn_value_flag),
        blk_(deal->items.blk_value_flag), tracking_(track && block->b_stated_coupon <= 0.0) {
    if (block->b_int_per != deal->curper) block->b_int_per = CMO_INT_PER_COMPUTING;
    deal->items.in_coupon_formula = 1;
    if (tracking_ && (dyn_ || blk_)) {
      deal->items.dyn_value_flag = 0;
      deal->items.blk_value_flag = 0;
      cmo_reset_definevar_flags(deal, CMO_STICKY_FORGET);
    }
  }
  ~tracked_eval() {
    block_->b_int_per = int_per_;
    deal_->items.in_coupon_formula = in_formula_;
    if (!tracking_) return;
    cmo_items &it = deal_->items;
    if (done_ && it.dyn_value_flag) {
      it.dyn_value_flag = 2;
      block_->b_coupon_dep = 2;
    } else {
      it.dyn_value_flag = dyn_;
    }
    if (done_ && it.blk_value_flag && block_->b_coupon_dep != 2) {
      it.blk_value_flag = 2;
      block_->b_coupon_dep = 1;
    } else {
      it.blk_value_flag = blk_;
    }
  }
  tracked_eval(const tracked_eval &) = delete;
  tracked_eval &operator=(const tracked_eval &) = delete;
  // The formula came back: what it read counts.
  void done() { done_ = true; }

private:
  cmop deal_;
  blkp block_;
  int32_t int_per_;
  uint8_t in_formula_, dyn_, blk_;
  bool tracking_;
  bool done_ = false;
};

// Runs `body` in an error frame of its own: the scopes it holds are undone before an error
// raised in it passes on to the caller's handler.
template <class Body> void in_own_frame(cmop deal, Body &&body) {
  cm_with_error_frame(deal, std::forward<Body>(body), [] {});
}

// A formula of the block's coupon evaluated with the dependence tracking (inside a frame).
double tracked_value(cmop deal, blkp block, exprp e, int32_t track) {
  tracked_eval scope(deal, block, track);
  const double v = cm_eval_expr(deal, e);
  scope.done();
  return v;
}

double eval_tracked(cmop deal, blkp block, exprp e, int32_t track) {
  double v = 0.0;
  in_own_frame(deal, [&] { v = tracked_value(deal, block, e, track); });
  return v;
}

// A term with an optional expression: the expression's value (stored back while parsing or in
// the first-period run), else the term's number.
double term_or_expr(cmop deal, blkp block, exprdbl &term, int32_t track) {
  if (!term.expr) return term_value(deal, term.value);
  const double v = eval_tracked(deal, block, term.expr, track);
  if (stores_back(deal)) term.value = v;
  return v;
}

const char *tranche_name(blkp block) {
  return block->blk_trp ? block->blk_trp->t_name.text : nullptr;
}

// The block's index lag as the look-up takes it: none is 0, else one less.
int32_t index_lag(blkp block) {
  return block->blk_index_lag == CMO_NO_INDEX_LAG ? 0 : block->blk_index_lag - 1;
}

// Ax + B of an index stage, with the cap and floor of the index.
double index_coupon(cmop deal, blkp block, stage &s, const char *asset, int32_t track) {
  double I = s.stage_index == CMO_INDEX_DUMMY
                 ? 0.0
                 : cm_get_index_val2(deal, s.stage_index, s.stage_index_subname, asset, block,
                                     index_lag(block));
  const double C = term_value(deal, s.stage_index_ceiling);
  if (C > 0.0 && C < I) I = C;
  if (s.stage_index_floor != 0.0 && I < s.stage_index_floor) I = s.stage_index_floor;
  return s.stage_multiplier * I + term_or_expr(deal, block, s.stage_margin, track);
}

bool bind_cap(double &coupon, double cap, blkp block) {
  if (coupon <= cap) return false;
  coupon = cap;
  block->b_capped = 1;
  return true;
}

bool bind_floor(double &coupon, double floor, blkp block) {
  if (coupon >= floor) return false;
  coupon = floor;
  block->b_floored = 1;
  return true;
}

// The stage's ceiling, then its floor (the floor wins when they cross).
double stage_limits(cmop deal, blkp block, double coupon, int32_t S) {
  const cm_block_stage_scope scope(block, cm_block_stage_in_force(deal, block, deal->curdate));
  stage &s = *block->blk_cur_stage;
  if (caps_apply(S)) bind_cap(coupon, term_or_expr(deal, block, s.stage_ceiling, 1), block);
  if (floors_apply(S)) bind_floor(coupon, term_or_expr(deal, block, s.stage_floor, 1), block);
  return coupon;
}

// The limits of the dated schedule's entry in force: periodic cap, cap, floor.
double schedule_limits(blkp block, double previous, double coupon, int32_t S, int32_t date) {
  int32_t periodic = 0;
  const int32_t k = block->blk_n_capflr < 2 ? 0 : get_capper(block, date, &periodic);
  const capflr_entry &e = block->blk_capflr[k];
  const double P = e.capflr_reset;
  if (P > 0.0 && S != CMO_CAPFLRS_IGNORE_ALL && !bind_cap(coupon, previous + P, block))
    bind_floor(coupon, previous - P, block);
  if (caps_apply(S)) {
    double cap = e.capflr_cap;
    if (e.capflr_cap_prev) {
      cap = block->blk_prev_cpn + e.capflr_cap_step;
      if (e.capflr_cap > 0.0 && e.capflr_cap < cap) cap = e.capflr_cap;
    }
    bind_cap(coupon, cap, block);
  }
  if (floors_apply(S)) {
    double floor = e.capflr_floor;
    if (e.capflr_floor_prev) {
      floor = block->blk_prev_cpn + e.capflr_floor_step;
      if (floor < e.capflr_floor) floor = e.capflr_floor;
    }
    bind_floor(coupon, floor, block);
  }
  return coupon;
}


// The deal's current date and period, put back on every way out.
struct clock_guard {
  cmop deal;
  int32_t curdate, curper, need_date;
  explicit clock_guard(cmop d)
      : deal(d), curdate(d->curdate), curper(d->curper), need_date(d->clock.idx_need_date) {}
  ~clock_guard() {
    deal->curdate = curdate;
    deal->curper = curper;
    deal->clock.idx_need_date = need_date;
  }
  clock_guard(const clock_guard &) = delete;
  clock_guard &operator=(const clock_guard &) = delete;
};


// The spacing of the block's coupon resets in periods: FLOAT RESET, else the stage's FREQ.
int32_t reset_spacing(blkp block) {
  if (block->blk_reset_freq > 0) return block->blk_reset_freq;
  return block->blk_cur_freq > 0 ? block->blk_cur_freq : 1;
}

// The first reset period: the first pay period plus the spacing plus the reset offset.
int32_t first_reset_per(blkp block) {
  return block->b_first_pay_per + reset_spacing(block) + block->blk_reset_offset;
}


// Step k of the known-coupon walk stands for the accrual period that starts in period k.
bool is_reset_step(cmop deal, blkp block, int32_t k) {
  const int32_t freq = block->blk_cur_freq > 0 ? block->blk_cur_freq : 1;
  if (cm_is_block_reset_per(deal, block, k + freq)) return true;
  return block->blk_dated_date > 0 && k == cm_deal_paydate_to_curper(deal, block->blk_dated_date);
}

bool opened_before_latest(cmop deal) {
  const cmo_clock &c = top_of(deal)->clock;
  return c.base_cdu_date > 0 && c.latest_cdu_date > 0 && c.base_cdu_date < c.latest_cdu_date;
}

// Whether a periodic cap or a limit relative to the previous coupon reaches the date: the walk
// must then start at the beginning.
bool caps_need_walk(blkp block, int32_t date) {
  if (block->blk_uses_prev_cpn) return true;
  if (block->blk_n_capflr < 1 || !block->blk_capflr || block->blk_capflr[0].capflr_date > date)
    return false;
  if (block->blk_n_capflr == 1) return block->blk_capflr[0].capflr_reset > 0.0;
  int32_t periodic = 0;
  get_capper(block, date, &periodic);
  return periodic != 0;
}

// The direct known coupon: the capped coupon with the clock at the date.
double direct_coupon(cmop deal, blkp block, int32_t date) {
  const clock_guard guard(deal);
  deal->curdate = date;
  deal->curper = cm_deal_paydate_to_curper(deal, date);
  return proceed_caps(deal, block, block->blk_origcpn, cm_get_coupon_val(deal, block, 1), 1);
}

// The walk from the given coupon over the reset steps up to N. A coupon an update file reported
// for a month not after the need date starts the walk instead, at the step after that month.
double walk_coupon(cmop deal, blkp block, int32_t from, int32_t N) {
  block->blk_prev_cpn = block->blk_origcpn;
  const int32_t reported_month = block->blk_cdu_idx_date / 100 * 100 + 1;
  if (block->blk_cdu_coupon > 0.0 && block->blk_cdu_idx_date > 0 &&
      reported_month <= deal->clock.idx_need_date) {
    block->blk_prev_cpn = block->blk_cdu_coupon;
    from = modiff_yyyymmdd(reported_month, deal->clock.curper_anchor_date) + 1;
  }
  for (int32_t k = from; k <= N; ++k)
    if ((k == 0 && block->blk_calc_cpn) || is_reset_step(deal, block, k))
      block->blk_prev_cpn = cm_get_block_coupon_per(deal, block, k);
  block->blk_known_coupon = block->blk_prev_cpn;
  return block->blk_prev_cpn;
}

double known_coupon(cmop deal, blkp block, int32_t date) {
  if (block->blk_float == 0 || deal->master_kind != 0) return block->blk_origcpn;
  if (date == block->b_first_paydate && !block->blk_calc_cpn) return block->blk_init_cpn;
  // A deal opened at its issue, or at an update before its latest, keeps the coupon given unless
  // the coupon reads dynamic values.
  if ((deal->open_mode == 0 || deal->open_mode == 5 || opened_before_latest(deal)) &&
      !deal->items.dyn_value_flag)
    return block->blk_origcpn;
  const cmo_clock &c = deal->clock;
  const int32_t N =
      modiff_yyyymmdd(c.idx_need_date, c.curper_anchor_date) + c.dci.dci_idx_deal_offset;
  if (caps_need_walk(block, date)) return walk_coupon(deal, block, 1, N);
  if (reset_spacing(block) == block->blk_cur_freq && block->blk_reset_offset == 0)
    return direct_coupon(deal, block, date);
  int32_t from = N;
  while (from > 1 && !is_reset_step(deal, block, from)) --from;
  return walk_coupon(deal, block, from, N);
}

// The coupon an update file reported stands for its month before the run's first period, while
// the deal's state is at an update: the month of the need date (the pay date of the index period
// when one is set) is that of the reported index date.
bool reported_coupon_applies(cmop deal, const block *b) {
  if (deal->clock.collatper != 0 || !deal->clock.has_cdu_files || b->blk_cdu_coupon <= 0.0)
    return false;
  const cmo_clock &c = deal->clock;
  const int32_t need = c.idx_curper == CMO_IDX_CURPER_DERIVE
                           ? c.idx_need_date
                           : cm_curper_to_deal_paydate(deal, c.idx_curper);
  return need / 100 == b->blk_cdu_idx_date / 100;
}

// The formula context a coupon formula's symbols see: the index sub-name of its delay, the asset
// name and the block; put back on every way out.
class formula_context {
public:
  formula_context(cmop deal, blkp block, const char *asset)
      : deal_(deal), subname_(deal->blocks.cmo_idx_subseries),
        asset_(deal->blocks.cmo_pars_trname), block_(deal->items.cmo_pars_blkp) {
    deal->blocks.cmo_idx_subseries = block->blk_delay > 0 ? "RDELAY" : "0DELAY";
    deal->blocks.cmo_pars_trname = asset;
    deal->items.cmo_pars_blkp = block;
  }
  ~formula_context() {
    deal_->blocks.cmo_idx_subseries = subname_;
    deal_->blocks.cmo_pars_trname = asset_;
    deal_->items.cmo_pars_blkp = block_;
  }
  formula_context(const formula_context &) = delete;
  formula_context &operator=(const formula_context &) = delete;

private:
  cmop deal_;
  const char *subname_;
  const char *asset_;
  blkp block_;
};

// A COUPON_FORMULA's coupon: the reported coupon of its month, else the formula's value in the
// block's formula context.
double formula_coupon(cmop deal, blkp block, exprp formula, const char *asset, int32_t track) {
  if (reported_coupon_applies(deal, block)) return block->blk_cdu_coupon;
  double v = 0.0;
  in_own_frame(deal, [&] {
    const formula_context context(deal, block, asset);
    v = tracked_value(deal, block, formula, track);
  });
  return v;
}

// The block's own day basis of the period: its day count's code for the current period, the
// accrual end its denominator is taken at (the business-day adjusted end for ACTUALACTUAL, else
// the current date), the denominator D1 for the block's accrual days d1.
struct own_basis {
  daycount code;
  int32_t end = 0;
  int32_t days = 0;
  double denom = 0.0;

  own_basis(cmop deal, blkp block) : days(block->b_ndays_accrue) {
    code.method = static_cast<uint8_t>(cm_block_daycount_code(block, deal->curper));
    end = code.method == DC_ACTUALACTUAL ? cm_get_bd_adj_accrue_enddate(deal, block, deal->curdate)
                                         : deal->curdate;
    denom = cmo_daycount_denom(deal, &code, deal->conv.forced_dc.get(), 0, end, days);
  }
  // A rate over d2 days on the denominator D2, restated over the block's own d1 days on D1;
  // 0 when the block accrues no days.
  double restate(double rate, int32_t d2, double D2) const {
    return days ? rate * (denom / days) * (d2 / D2) : 0.0;
  }
};

// The block's coupon set-up, saved and replaced for the interest at a COUPONCAP coupon and put
// back on every way out: the coupon formula of the stage in force becomes the COUPONCAP formula,
// with no update-file coupon and a computed first coupon; the day count becomes the COUPONCAP's.
// A COUPONCAP without a business-day method (below 1) also accrues with no business-day rule and
// without the block's stages. The days and the accrual coupon are kept for the caller to set.
class couponcap_setup {
public:
  couponcap_setup(cmop deal, blkp block)
      : block_(block), base_(block->blk_base_stage), drops_stages_(block->blk_cpncap_busday < 1),
        next_(base_.stage_next), cdu_coupon_(block->blk_cdu_coupon),
        calc_cpn_(block->blk_calc_cpn), days_(block->b_ndays_accrue),
        coupon_(block->blk_curcpn), stage_scope_(block, block->blk_cur_stage) {
    if (drops_stages_) {
      base_.stage_next = nullptr;
      std::swap(base_.stage_busday, busday_);
      block->blk_cur_stage = &base_;
      block->blk_cur_busday = nullptr;
    }
    formula_stage_ = cm_block_stage_in_force(deal, block, deal->curdate);
    formula_ = formula_stage_->stage_formula;
    formula_stage_->stage_formula = block->blk_cpncap_expr;
    block->blk_cdu_coupon = 0.0;
    block->blk_calc_cpn = 1;
    daycount_stage_ = block->blk_cur_stage;
    std::swap(daycount_stage_->stage_daycount, block->blk_cpncap_daycount);
  }
  ~couponcap_setup() {
    std::swap(daycount_stage_->stage_daycount, block_->blk_cpncap_daycount);
    formula_stage_->stage_formula = formula_;
    block_->blk_cdu_coupon = cdu_coupon_;
    block_->blk_calc_cpn = calc_cpn_;
    block_->b_ndays_accrue = days_;
    block_->blk_curcpn = coupon_;
    if (!drops_stages_) return;
    std::swap(base_.stage_busday, busday_);
    base_.stage_next = next_;
  }
  couponcap_setup(const couponcap_setup &) = delete;
  couponcap_setup &operator=(const couponcap_setup &) = delete;

private:
  blkp block_;
  stage &base_;
  bool drops_stages_;
  stagep next_;
  std::unique_ptr<businessday> busday_;
  double cdu_coupon_;
  uint8_t calc_cpn_;
  int32_t days_;
  double coupon_;
  // Declared after what it saves so that it puts the current stage back last.
  cm_block_stage_scope stage_scope_;
  stagep formula_stage_ = nullptr;
  exprp formula_ = nullptr;
  stagep daycount_stage_ = nullptr;
};

// The interest the block's balance earns at its COUPONCAP coupon over the COUPONCAP's accrual
// days and day count; the cap rate restated on the block's own basis is left in b_cap_coupon.
double couponcap_rate_interest(cmop deal, blkp block, const own_basis &basis) {
  double interest = 0.0;
  in_own_frame(deal, [&] {
    const couponcap_setup setup(deal, block);
    const daycount *cap_dc = block->blk_cur_stage->stage_daycount.get();
    const int32_t cap_code = cap_dc ? cm_daycount_method(cap_dc, nullptr, deal->curper) : 0;
    const int32_t d2 =
        cm_count_block_ndays_accrue_int(deal, block, deal->curdate, cap_code, nullptr, 0);
    const double rate = cm_get_coupon_val_adj_idx_date(deal, block, 0);
    const double D2 =
        cmo_daycount_denom(deal, cap_dc, deal->conv.forced_dc.get(), 0, basis.end, d2);
    block->b_cap_coupon = std::max(basis.restate(rate, d2, D2), 0.0);
    block->blk_curcpn = rate;
    interest = cmo_earnings_on_block(deal, block, d2, 0);
  });
  return interest;
}

// The period's amount of an amount COUPONCAP, read at the need dates of the block's pay date;
// the coupon it allows on the accruing balance, on the block's own basis, is left in
// b_cap_coupon.
double couponcap_amount(cmop deal, blkp block, const own_basis &basis) {
  double amount = 0.0;
  {
    const cmo_block_need_dates dates(deal, block);
    amount = eval_tracked(deal, block, block->blk_cpncap_expr, 0);
  }
  if (block->blk_accr_bal != 0.0 && basis.days)
    block->b_cap_coupon = amount * 100.0 / block->blk_accr_bal * (basis.denom / basis.days);
  return amount;
}

// The longest accrual of the deal's blocks in months: a block's pay frequency, one more when its
// payment delay moves the accrual end into the month before its pay date.
int32_t largest_accrual_span(cmop deal) {
  int32_t span = 0;
  for (const block *b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    const int32_t freq = cm_stage_interval(b->blk_base_stage);
    const bool previous_month = b->blk_delay > 0 && b->blk_delay >= b->b_payday;
    span = std::max(span, freq + (previous_month ? 1 : 0));
  }
  return span;
}

// Whether the rate-reset record of a block floating with reset dates holds a reset inside the
// current period; a record set up for another period is set up again by counting the period's
// accrual.
bool period_holds_reset(cmop deal, blkp block) {
  if (block->b_rate_reset.rr_period != deal->curper)
    cm_count_block_ndays_accrue_int(deal, block, deal->curdate,
                                    cm_block_daycount_code(block, deal->curper), nullptr,
                                    CMO_ACCRUAL_RESET_ONLY);
  return block->b_rate_reset.rr_reset_date > 0;
}

} // namespace

int32_t cm_block_first_reset_per(blkp block) { return first_reset_per(block); }

int32_t cm_is_block_reset_per(cmop deal, blkp block, int32_t p) {
  const int32_t first = first_reset_per(block), freq = reset_spacing(block);
  if (p >= first && (freq < 2 || (p - first) % freq == 0)) return 1;
  // The condition is asked at p itself: the period's flag of the block holds only for the
  // current period, and only off its pay grid, while the known-coupon walk and the rate-reset
  // set-up ask about other periods.
  return cm_block_int_forced_at(deal, block, p, CMO_OPTREDEEM_INT_BIT);
}

double cm_get_coupon_val(cmop deal, blkp block, int32_t track) {
  const char *asset = deal->index_forecast_resolution == 2 ? tranche_name(block) : nullptr;
  const cm_block_stage_scope scope(block, cm_block_stage_in_force(deal, block, deal->curdate));
  stage &s = *block->blk_cur_stage;
  if (s.stage_fixed_cpn == 1) return s.stage_fix_rate;
  if (s.stage_formula) return formula_coupon(deal, block, s.stage_formula, asset, track);
  if (s.stage_index < 0) return block->blk_origcpn;
  return index_coupon(deal, block, s, asset, track);
}

double proceed_caps(cmop deal, blkp block, double previous, double coupon, int32_t known) {
  if (block->blk_float == 0) return coupon;
  const int32_t S = known ? CMO_CAPFLRS_APPLY : cap_switch(deal);
  if (block->blk_n_capflr < 1 || !block->blk_capflr) return stage_limits(deal, block, coupon, S);
  return schedule_limits(block, previous, coupon, S, deal->curdate);
}

int32_t get_capper(blkp block, int32_t date, int32_t *has_periodic) {
  *has_periodic = 0;
  int32_t found = 0;
  for (int32_t k = 0; k < block->blk_n_capflr && block->blk_capflr[k].capflr_date <= date; ++k) {
    found = k;
    if (block->blk_capflr[k].capflr_reset > 0.0) *has_periodic = 1;
  }
  return found;
}

double cm_get_coupon_val_adj_idx_date(cmop deal, blkp block, int32_t with_caps) {
  const cmo_block_need_dates dates(deal, block);
  const double coupon = cm_get_coupon_val(deal, block, 0);
  return with_caps ? proceed_caps(deal, block, block->blk_curcpn, coupon, 0) : coupon;
}

double cm_get_block_coupon_per(cmop deal, blkp block, int32_t k) {
  const clock_guard guard(deal);
  const cmo_clock &c = deal->clock;
  deal->clock.idx_need_date = addmo_yyyymmdd(c.curper_anchor_date, k - c.dci.dci_idx_deal_offset);
  deal->curdate = addmo_yyyymmdd(c.curper_anchor_date, k);
  if (c.clock_info_kind != CMO_CLOCK_INFO_UNSET)
    deal->curdate = cm_date_with_payday(deal->curdate, cm_get_deal_paydd(deal, k));
  return proceed_caps(deal, block, block->blk_prev_cpn, cm_get_coupon_val(deal, block, 1), 1);
}

double cmo_get_block_coupon(cmop deal, blkp block, int32_t force) {
  if (block->blk_float == 0) return block->blk_origcpn;
  const bool resets_inside = block->blk_float == 2 && block->blk_reset_dates;
  const bool reset = resets_inside ? period_holds_reset(deal, block)
                                   : cm_is_block_reset_per(deal, block, deal->curper) != 0;
  const bool after_first = deal->curper > block->blk_cur_stage->stage_first_pay_per;
  if (after_first || block->blk_float == 2) {
    if (!reset && !force) return block->blk_curcpn;
  } else if (!block->blk_calc_cpn) {
    return block->blk_init_cpn;
  }
  const double coupon = cm_get_coupon_val_adj_idx_date(deal, block, 1);
  if (block->blk_uses_prev_cpn &&
      (!force || !((after_first && !reset) || block->blk_float == 2)))
    block->blk_prev_cpn = coupon;
  return coupon;
}

double cm_calc_block_couponcap(cmop deal, blkp block) {
  if (!block->blk_cpncap_expr) return 0.0;
  const own_basis basis(deal, block);
  return block->blk_cpncap_amount ? couponcap_amount(deal, block, basis)
                                  : couponcap_rate_interest(deal, block, basis);
}

void cm_calc_block_shortfall_couponcap(cmop deal, blkp block) {
  double A = cm_calc_block_couponcap(deal, block);
  if (A < 0.0) A = 0.0;
  double shortfall = block->blk_period_int - A;
  if (shortfall <= kCouponCapShortfallFloor || block->blk_paid_down) shortfall = 0.0;
  block->blk_cpncap_short = shortfall;
  block->blk_cur_shortfall[CMO_SHORTFALL_COUPONCAP] =
      cm_ignore_accum_shortfall(deal, kCouponCapKind, 1) ? 0.0 : shortfall;
  block->b_cpcap_per = deal->curper;
}

cmo_block_need_dates::cmo_block_need_dates(cmop d, blkp block)
    : deal(d), date(d->clock.idx_need_date), date2(d->clock.idx_need_date2) {
  cmo_clock &c = d->clock;
  const int32_t D = cm_date_with_payday(d->curdate, block->b_payday);
  if (c.max_block_freq > 1 || D <= block->b_first_paydate || d->items.index_fcast_copied ||
      largest_accrual_span(d) > 1)
    c.idx_need_date = cm_blk_paydate_to_idx_need_date(d, block, D, 1, 0);
  if (d->items.uses_index_lags && c.max_block_freq > 1) {
    const int32_t next = cmo_blk_paydate_to_int_paydate(d, block, d->curdate, 1);
    c.idx_need_date2 = cm_blk_paydate_to_idx_need_date(
        d, block, cm_date_with_payday(next, block->b_payday), 0, 1);
  }
  c.idx_curper = cm_blk_curdate_to_idx_need_curper(d, block);
}

cmo_block_need_dates::~cmo_block_need_dates() {
  deal->clock.idx_need_date = date;
  deal->clock.idx_need_date2 = date2;
  deal->clock.idx_curper = CMO_IDX_CURPER_DERIVE;
}

void cm_install_block_coupons() { cm_engine_services_table().block_known_coupon = known_coupon; }
