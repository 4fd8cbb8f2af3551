// Block coupons with caps and floors (see payment/interest/block_coupons.h).
#include "payment/interest/block_coupons.h"

#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "clock/index_setup.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/shortfall_ignore.h"
#include "deal/runstate/engine_services.h"
#include "deal/runstate/schedule_values.h"
#include "parser/front/expr_eval.h"
#include "util/calendar.h"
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

// Parse states in which a computed margin or limit is stored back into its term.
bool stores_back(cmop deal) {
  return deal->parse_status == CMO_PARSE_INTERFACE_EXPR ||
         (deal->parse_status != CMO_PARSE_NONE && deal->parse_status != CMO_PARSED);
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

// A term with an optional expression: the expression's value (stored back while parsing), else
// the term's number.
double term_or_expr(cmop deal, exprdbl &term) {
  if (!term.expr) return term_value(deal, term.value);
  const double v = cm_eval_expr(deal, term.expr);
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
double index_coupon(cmop deal, blkp block, stage &s, const char *asset) {
  double I = s.stage_index == CMO_INDEX_DUMMY
                 ? 0.0
                 : cm_get_index_val2(deal, s.stage_index, s.stage_index_subname, asset, block,
                                     index_lag(block));
  const double C = term_value(deal, s.stage_index_ceiling);
  if (C > 0.0 && C < I) I = C;
  if (s.stage_index_floor != 0.0 && I < s.stage_index_floor) I = s.stage_index_floor;
  return s.stage_multiplier * I + term_or_expr(deal, s.stage_margin);
}

bool bind_cap(double &coupon, double cap, cmo_cap_marks &marks) {
  if (coupon <= cap) return false;
  coupon = cap;
  marks.b_capped = 1;
  return true;
}

bool bind_floor(double &coupon, double floor, cmo_cap_marks &marks) {
  if (coupon >= floor) return false;
  coupon = floor;
  marks.b_floored = 1;
  return true;
}

// The stage's ceiling, then its floor (the floor wins when they cross).
double stage_limits(cmop deal, blkp block, double coupon, int32_t S, cmo_cap_marks &marks) {
  const cm_block_stage_scope scope(block, cm_block_stage_in_force(deal, block, deal->curdate));
  stage &s = *block->blk_cur_stage;
  if (caps_apply(S)) bind_cap(coupon, term_or_expr(deal, s.stage_ceiling), marks);
  if (floors_apply(S)) bind_floor(coupon, term_or_expr(deal, s.stage_floor), marks);
  return coupon;
}

// The limits of the dated schedule's entry in force: periodic cap, cap, floor.
double schedule_limits(blkp block, double previous, double coupon, int32_t S, int32_t date,
                       cmo_cap_marks &marks) {
  int32_t periodic = 0;
  const int32_t k = block->blk_n_capflr < 2 ? 0 : get_capper(block, date, &periodic);
  const capflr_entry &e = block->blk_capflr[k];
  const double P = e.capflr_reset;
  if (P > 0.0 && S != CMO_CAPFLRS_IGNORE_ALL && !bind_cap(coupon, previous + P, marks))
    bind_floor(coupon, previous - P, marks);
  if (caps_apply(S)) {
    double cap = e.capflr_cap;
    if (e.capflr_cap_prev) {
      cap = block->blk_prev_cpn + e.capflr_cap_step;
      if (e.capflr_cap > 0.0 && e.capflr_cap < cap) cap = e.capflr_cap;
    }
    bind_cap(coupon, cap, marks);
  }
  if (floors_apply(S)) {
    double floor = e.capflr_floor;
    if (e.capflr_floor_prev) {
      floor = block->blk_prev_cpn + e.capflr_floor_step;
      if (floor < e.capflr_floor) floor = e.capflr_floor;
    }
    bind_floor(coupon, floor, marks);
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

// Whether the period resets the coupon: on the reset grid, or a period the block must pay
// interest in whatever its grid says.
bool is_reset_per(cmop deal, blkp block, int32_t p) {
  const int32_t first = first_reset_per(block), freq = reset_spacing(block);
  if (p >= first && (freq < 2 || (p - first) % freq == 0)) return true;
  return cm_block_int_forced_in_per(deal, block, p, CMO_OPTREDEEM_INT_BIT) != 0;
}

// Step k of the known-coupon walk stands for the accrual period that starts in period k.
bool is_reset_step(cmop deal, blkp block, int32_t k) {
  const int32_t freq = block->blk_cur_freq > 0 ? block->blk_cur_freq : 1;
  if (is_reset_per(deal, block, k + freq)) return true;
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

// The walk from the given coupon over the reset steps up to N.
double walk_coupon(cmop deal, blkp block, int32_t from, int32_t N) {
  block->blk_prev_cpn = block->blk_origcpn;
  for (int32_t k = from; k <= N; ++k)
    if ((k == 0 && block->blk_calc_cpn) || is_reset_step(deal, block, k))
      block->blk_prev_cpn = cm_get_block_coupon_per(deal, block, k);
  block->blk_known_coupon = block->blk_prev_cpn;
  return block->blk_prev_cpn;
}

double known_coupon(cmop deal, blkp block, int32_t date) {
  if (block->blk_float == 0 || deal->master_kind != 0) return block->blk_origcpn;
  if (date == block->b_first_paydate && !block->blk_calc_cpn) return block->blk_first_coupon;
  if (deal->open_mode == 0 || deal->open_mode == 5 || opened_before_latest(deal))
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

} // namespace

double cm_get_coupon_val(cmop deal, blkp block, int32_t) {
  const char *asset = deal->index_forecast_resolution == 2 ? tranche_name(block) : nullptr;
  const cm_block_stage_scope scope(block, cm_block_stage_in_force(deal, block, deal->curdate));
  stage &s = *block->blk_cur_stage;
  if (s.stage_fixed_cpn == 1) return s.stage_fix_rate;
  if (s.stage_formula) return cm_eval_expr(deal, s.stage_formula);
  if (s.stage_index < 0) return block->blk_origcpn;
  return index_coupon(deal, block, s, asset);
}

double proceed_caps_marked(cmop deal, blkp block, double previous, double coupon, int32_t known,
                           cmo_cap_marks *marks) {
  cmo_cap_marks ignored;
  cmo_cap_marks &m = marks ? *marks : ignored;
  if (block->blk_float == 0) return coupon;
  const int32_t S = known ? CMO_CAPFLRS_APPLY : cap_switch(deal);
  if (block->blk_n_capflr < 1 || !block->blk_capflr)
    return stage_limits(deal, block, coupon, S, m);
  return schedule_limits(block, previous, coupon, S, deal->curdate, m);
}

double proceed_caps(cmop deal, blkp block, double previous, double coupon, int32_t known) {
  return proceed_caps_marked(deal, block, previous, coupon, known, nullptr);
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
  if (block->blk_float == 2) {
    cm_not_supported(deal, "Coupon of a block with a rate reset inside its accrual period",
                     "cm_count_block_ndays_accrue_int");
    return block->blk_curcpn;
  }
  const bool reset = is_reset_per(deal, block, deal->curper);
  if (deal->curper > block->blk_cur_stage->stage_first_pay_per) {
    if (!reset && !force) return block->blk_curcpn;
  } else if (!block->blk_calc_cpn) {
    return block->blk_first_coupon;
  }
  const double coupon = cm_get_coupon_val_adj_idx_date(deal, block, 1);
  if (block->blk_uses_prev_cpn &&
      (!force || !(deal->curper > block->blk_cur_stage->stage_first_pay_per && !reset)))
    block->blk_prev_cpn = coupon;
  return coupon;
}

double cm_calc_block_couponcap(cmop deal, blkp block) {
  if (!block->blk_cpncap_expr) return 0.0;
  if (!block->blk_cpncap_amount) {
    cm_not_supported(deal, "COUPONCAP rate of a block", "cmo_earnings_on_block");
    return 0.0;
  }
  const cmo_block_need_dates dates(deal, block);
  return cm_eval_expr(deal, block->blk_cpncap_expr);
}

void cm_calc_block_shortfall_couponcap(cmop deal, blkp block) {
  double A = cm_calc_block_couponcap(deal, block);
  if (A < 0.0) A = 0.0;
  double shortfall = block->blk_period_int - A;
  if (shortfall <= kCouponCapShortfallFloor || block->blk_paid_down) shortfall = 0.0;
  block->blk_cpncap_short = shortfall;
  block->blk_cur_shortfall[CMO_SHORTFALL_COUPONCAP] =
      cm_ignore_accum_shortfall(deal, kCouponCapKind, 1) ? 0.0 : shortfall;
}

cmo_block_need_dates::cmo_block_need_dates(cmop d, blkp block)
    : deal(d), date(d->clock.idx_need_date), date2(d->clock.idx_need_date2) {
  cmo_clock &c = d->clock;
  const int32_t D = cm_date_with_payday(d->curdate, block->b_payday);
  if (c.max_block_freq > 1 || D <= block->b_first_paydate)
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
