#include "analytics/stats/calendar_stats.h"

#include <cmath>
#include <optional>
#include <vector>

#include "analytics/stats/aux_vects.h"
#include "analytics/stats/calendar_fill.h"
#include "analytics/stats/calendar_index.h"
#include "analytics/stats/calendar_margin.h"
#include "analytics/stats/curve_spread.h"
#include "analytics/stats/stats_lookup.h"
#include "api/ocmo_dates.h"
#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "clock/tranche_dates.h"
#include "collateral/calculator/wal_accum.h"
#include "deal/threads/thread_access.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kNotComputable = 9999999.0;

// Entry i of the cash flows; one at or below the handle's non-zero cut-off counts as 0.
double flow_at(cmop deal, const double *cf, int32_t i) {
  const double flow = cf ? cf[i] : 0.0;
  const double cutoff = deal->ocmop ? deal->ocmop->ocmo_stats_cf_cutoff : 0.0;
  return cutoff != 0.0 && !(flow > cutoff) ? 0.0 : flow;
}

// A compounded discount factor that cannot discount the flow: at or below 0, or too small
// for it.
bool factor_unusable(double F, double flow) {
  return (std::fabs(F) < 1e-9 && std::fabs(flow) >= 1e30 * std::fabs(F)) || F <= 0.0;
}

// The pay-date walk: the current period's unadjusted date P, its period and the conventions in
// force for it.
struct pay_walk {
  cmop deal;
  blkp b;
  int32_t mode;
  int32_t start;
  int32_t n;
  int32_t dc;
  businessday *calendar;
  const daycount *stage_dc = nullptr;
  bool stage_mode = false;
  bool tranche_path = false;
  int32_t per = 0;
  int32_t P = 0;
};

// In stage mode the calendar, stage day-count record and (unless forced) the day count come
// from the stage in force at P; for the average life only with the forced flag 0x40.
void take_stage(pay_walk &w) {
  const stage *s = cm_block_stage_in_force(w.deal, w.b, w.P);
  w.calendar = s->stage_busday.get();
  w.stage_dc = s->stage_daycount.get();
  const cmo_stats_fields &st = w.deal->stats;
  const bool wal_keeps = (std::abs(int32_t{st.stats_force_daycount_flags}) & 0x40) != 0;
  if (st.stats_force_daycount != -1 || (w.mode == CMO_CAL_WAL && !wal_keeps)) return;
  if (!w.stage_dc) w.dc = 0;
  else if (w.stage_dc->method == DC_VECTOR) w.dc = cm_daycount_method(w.stage_dc, nullptr, w.per);
  else w.dc = w.stage_dc->method;
}

void take_pay_day(pay_walk &w) {
  w.P = w.P / 100 * 100 + cm_get_block_paydd(w.deal, w.b, w.per);
}

void first_date(pay_walk &w, trp t, int32_t delay) {
  if (!w.tranche_path) {
    w.P = add_yyyymmdd_standard(w.start, delay, 1, 1, nullptr, nullptr, nullptr);
    return;
  }
  w.per = t->t_settle_per;
  w.P = cm_curper_to_deal_paydate(w.deal, w.per);
  if (!w.b) return;
  if (w.b->blk_settle_date > w.start) w.start = w.b->blk_settle_date;
  const daycount *own = w.b->blk_base_stage.stage_daycount.get();
  w.stage_mode = cm_stats_block_has_stages(w.b) || (own && own->method == DC_VECTOR);
  if (w.stage_mode) take_stage(w);
  else w.stage_dc = w.b->blk_cur_stage->stage_daycount.get();
  if (w.deal->hdr.family != CMO_BOND_DATA_FAMILY) take_pay_day(w);
}

void next_date(pay_walk &w) {
  w.P = addmo_yyyymmdd(w.P, 1);
  ++w.per;
  if (w.stage_mode) take_stage(w);
  if (w.tranche_path && w.b) take_pay_day(w);
}

// P moved to a business day and kept within the deal's termination.
int32_t adjusted_date(const pay_walk &w) {
  const int32_t terminate = w.deal->clock.terminate_date;
  const bool validate =
      w.P % 100 > 28 || (terminate && addmo_yyyymmdd(w.P, w.n) > terminate);
  if (!validate && !(w.calendar && w.calendar->convention > BD_NONE)) return w.P;
  int32_t d = cmo_adjust_bday(w.deal, w.P, w.calendar, w.deal->conv.stats_forced_bd.get(),
                              w.stage_dc, w.deal->conv.forced_dc.get());
  if (!validate) return d;
  d = conv_to_valid_yyyymmdd(d);
  if (terminate && d > terminate) d = cmo_adjust_terminate_date(w.deal, d, w.P);
  return d;
}

// The year fraction between two dates by the walk's day count (and the handle's forced one).
double year_fraction_from(const pay_walk &w, int32_t from, int32_t date) {
  daycount record;
  record.method = static_cast<uint8_t>(w.dc);
  return cmo_frac_till_next(w.deal, from, date, w.dc ? &record : nullptr,
                            w.deal->conv.stats_forced_dc.get());
}

double year_fraction(const pay_walk &w, int32_t date) {
  return year_fraction_from(w, w.start, date);
}

// What one mode adds up; `a` is the per-period base, `c` its log times the frequency. At a
// spread over the yield curve (`curve` set) the base is found again at every period's time.
struct measure {
  int32_t mode = 0;
  double rate = 0.0;
  int32_t freq = 0;
  double a = 0.0;
  double sign = 1.0;
  double c = 0.0;
  std::optional<cm_curve_spread> curve;
  mb *util = nullptr;
  cmbs_wal_accum acc;
};

// The present value's base `a`, its sign and log; false when the base is within 1e-9 of 0.
bool take_base(measure &m, double a) {
  if (a > -1e-9 && a < 1e-9) return false;
  m.a = a;
  m.sign = a < 0.0 ? -1.0 : 1.0;
  m.c = m.freq * std::log(std::fabs(a));
  return true;
}

bool set_up(cmop deal, measure &m, int32_t curve) {
  m.a = m.rate / (m.freq * 100.0) + 1.0;
  switch (m.mode) {
  case CMO_CAL_PV:
    if (curve) m.curve.emplace(deal, deal->ocmop);
    else if (!take_base(m, m.a)) return false;
    if (deal->stats.stats_keep_df) cm_stats_aux_put(deal, 0, 0, 1.0);
    return true;
  case CMO_CAL_TIME_PV:
  case CMO_CAL_CONVEX_PV:
    m.c = m.a > 0.0 ? m.freq * std::log(m.a) : 0.0;
    return true;
  case CMO_CAL_OPTINT_PV:
    if (deal->stats.stats_keep_df) cm_stats_aux_put(deal, 0, 0, 1.0);
    return true;
  case CMO_CAL_FILL:
  case CMO_CAL_DISC_MARGIN:
  case CMO_CAL_HEDGE_LEG:
    return true;
  default: // the average life
    m.util = cm_thread_get_util_mbp(deal);
    if (!m.util) return false;
    m.util->hd.mb_wal_prin = 0.0;
    m.util->hd.mb_wal_int = 0.0;
    return true;
  }
}

// Adds period i at year fraction t; false when the factor is too small for the flow, or the
// curve's base is within 1e-9 of 0 or its lookup was refused.
bool add_period(cmop deal, measure &m, double &sum, int32_t i, int32_t n, double t, double cf) {
  if (m.mode == CMO_CAL_WAL) {
    cmbs_wal_accum_calc(m.util, 1, 0, 1, i, n, t * m.util->hd.mb_pay_freq, &m.acc);
    return true;
  }
  if (m.curve) [[unlikely]] {
    double a = 0.0;
    if (!m.curve->base_at(m.rate, m.freq, t, &a) || !take_base(m, a)) return false;
  }
  double f = 0.0;
  if (m.mode == CMO_CAL_PV) f = m.sign * std::exp(m.c * t);
  else if (m.a > 0.0) f = std::exp(m.c * t);
  if (std::fabs(f) < 1e-9 && std::fabs(cf) >= 1e30 * std::fabs(f)) return false;
  if (m.mode == CMO_CAL_PV) {
    sum += cf / f;
    cm_stats_aux_put(deal, 0, i, 1.0 / f);
  } else if (m.mode == CMO_CAL_TIME_PV) {
    sum += t * cf / f;
  } else {
    sum += t * (t + 0.5) * cf / f;
  }
  return true;
}

double finish(measure &m, double sum) {
  if (m.mode != CMO_CAL_WAL) return sum;
  const double life = cmbs_wal_accum_calc(m.util, 0, 0, 1, 0, 0, 0.0, &m.acc);
  m.util->hd.mb_wal_prin = m.acc.tw[1];
  m.util->hd.mb_wal_int = m.acc.w[2] >= m.acc.w[3] ? m.acc.tw[2] : m.acc.tw[3];
  return life;
}

// Mode 5: every period's dates handed to the fill pass; the pay date's period is the walk's own
// on the tranche path, else the deal period of the date.
void fill_walk(pay_walk &w, trp t) {
  cm_calendar_fill fill(w.deal, t, w.b, w.start, w.n);
  for (int32_t i = 1; i <= w.n; ++i) {
    const int32_t per = w.tranche_path ? w.per : cm_deal_paydate_to_curper(w.deal, w.P);
    fill.period(i, w.P, per, adjusted_date(w), w.dc);
    next_date(w);
  }
}

// Modes 3 and 103: every coupon period discounted at its rate (the index value plus the
// margin, or the expression's value). A flow inside a coupon period earns simple interest from
// the period's start at its rate; the factor compounds at coupon dates. The rate is quoted at
// the margin frequency and taken at its monthly equivalent, found again only when the value
// changes.
double index_discount_walk(pay_walk &w, trp t, const double *cf, double rate) {
  cm_calendar_margin idx(w.deal, t, w.b, w.mode, w.n, rate);
  if (!idx.computable()) return kNotComputable;
  const int32_t f = idx.freq();
  const cmo_stats_fields &st = w.deal->stats;
  const bool outputs = (st.stats_keep_df && !st.stats_vdf.empty()) || st.stats_keep_index;
  double sum = 0.0, kept = 1.0, r = 0.0, last_v = 0.0;
  bool recompute = true;
  int32_t from = w.start;
  for (int32_t i = 1; i <= w.n; ++i, next_date(w)) {
    const int32_t per = w.tranche_path ? w.per : cm_deal_paydate_to_curper(w.deal, w.P);
    const int32_t D = adjusted_date(w);
    const double flow = flow_at(w.deal, cf, i);
    const bool ends = idx.ends(i, per);
    if (!ends && !outputs && flow == 0.0) continue;
    const double v = idx.value(i, w.P, per);
    if (recompute || v != last_v) {
      last_v = v;
      recompute = true;
    }
    if (f == 12) {
      r = (v + idx.margin()) * 0.01;
    } else if (recompute) {
      r = ocmo_convert_yield_units(0, v + idx.margin(), 12, f) * 0.01;
      recompute = false;
    }
    const double F = kept * (1.0 + r * year_fraction_from(w, from, D));
    if (factor_unusable(F, flow)) return kNotComputable;
    sum += flow / F;
    cm_stats_aux_put(w.deal, 0, i, 1.0 / F);
    if (ends) {
      from = D;
      kept = F;
    }
  }
  return sum;
}

// Mode 6, the price at the tranche's own coupon (the optimal-interest price). Each coupon
// period's rate is what the stream's optimal interest (its interest when it keeps none) pays on
// the balance over the coupon period's year fraction; a flow inside a coupon period earns
// simple interest from the period's start at that rate, and the factor compounds at coupon
// dates. Year fractions run from the stored pay dates of the stream.
class own_coupon_walk {
 public:
  own_coupon_walk(pay_walk &w, trp t, const mb *stream)
      : w_(w), plain_(!t || !w.b), staged_(w.b && cm_stats_block_has_stages(w.b)),
        stream_(stream), paydates_(w.deal->stats.stats_vpaydates) {}

  double run(const double *cf) {
    if (!stream_ || !stream_->mb_vbalance ||
        !(stream_->mb_voptimalinterest || stream_->mb_vinterest))
      return kNotComputable;
    int32_t Q = previous_coupon_date();
    const cmo_stats_fields &st = w_.deal->stats;
    const bool outputs = st.stats_keep_df && !st.stats_vdf.empty();
    double sum = 0.0, F = 1.0;
    for (int32_t i = 1; i <= w_.n; ++i, next_date(w_)) {
      const int32_t per = period_of_walk();
      const double flow = flow_at(w_.deal, cf, i);
      const bool ends = ends_coupon(per) || i == w_.n;
      if (!ends && !outputs && flow == 0.0) continue;
      const int32_t j = ends ? i : coupon_end(i, per);
      if (j >= static_cast<int32_t>(paydates_.size())) return kNotComputable;
      const double t = year_fraction(w_, paydates_[i]);
      const double u = coupon_fraction(Q, i, j, t);
      const double B = stream_->mb_vbalance[j - 1];
      if (std::fabs(B) >= 1e-9 && u == 0.0) return kNotComputable;
      const double r = std::fabs(B) < 1e-9 ? 0.0 : interest(j) / B / u;
      const double kept = F;
      F *= 1.0 + r * t;
      if (factor_unusable(F, flow)) return kNotComputable;
      sum += flow / F;
      cm_stats_aux_put(w_.deal, 0, i, 1.0 / F);
      if (sum > 1e20) return kNotComputable;
      if (ends) {
        w_.start = Q = paydates_[i];
      } else {
        F = kept;
      }
    }
    return sum;
  }

 private:
  int32_t period_of_walk() const {
    return w_.tranche_path ? w_.per : cm_deal_paydate_to_curper(w_.deal, w_.P);
  }

  // Every period of a plain stream ends a coupon period.
  bool ends_coupon(int32_t per) const {
    return plain_ || cm_calendar_ends_coupon(w_.deal, w_.b, per);
  }

  void stage_at(int32_t date) const {
    if (staged_) cmo_set_current_stagep(w_.deal, w_.b, date, 1);
  }

  // The coupon date before the walk's first period: one month before it for a plain stream;
  // else the last coupon period before it, in its month with the block's pay day; 0 when none
  // lies at or after the block's first pay period.
  int32_t previous_coupon_date() const {
    if (plain_) return addmo_yyyymmdd(w_.P, -1);
    const int32_t first = w_.b->b_first_pay_per;
    int32_t p = w_.per - 1;
    int32_t date = addmo_yyyymmdd(w_.P, -1);
    for (; p >= 0 && p >= first; --p, date = addmo_yyyymmdd(date, -1)) {
      stage_at(date);
      if (ends_coupon(p)) break;
    }
    stage_at(w_.P);
    if (p < first) return 0;
    return date / 100 * 100 + cm_get_block_paydd(w_.deal, w_.b, p);
  }

  // The period that ends the coupon period of period i: the first later one that ends a coupon
  // period, else the last.
  int32_t coupon_end(int32_t i, int32_t per) const {
    int32_t j = i + 1;
    int32_t date = addmo_yyyymmdd(w_.P, 1);
    for (; j < w_.n; ++j, date = addmo_yyyymmdd(date, 1)) {
      stage_at(date);
      if (ends_coupon(per + j - i)) break;
    }
    stage_at(w_.P);
    return j;
  }

  // The coupon period's year fraction: from the block's dated date (after its delay) for the
  // first coupon period of a block, else from its start Q.
  double coupon_fraction(int32_t Q, int32_t i, int32_t j, double t) const {
    if (Q == 0) {
      int32_t from = w_.b->blk_dated_date;
      if (w_.b->blk_delay > 0)
        from = add_yyyymmdd_standard(from, w_.b->blk_delay, 1, 1, nullptr, nullptr, nullptr);
      return year_fraction_from(w_, from, paydates_[j]);
    }
    if (Q != w_.start || j != i) return year_fraction_from(w_, Q, paydates_[j]);
    return t;
  }

  double interest(int32_t j) const {
    return stream_->mb_voptimalinterest ? stream_->mb_voptimalinterest[j]
                                        : stream_->mb_vinterest[j];
  }

  pay_walk &w_;
  bool plain_;
  bool staged_;
  const mb *stream_;
  const std::vector<int32_t> &paydates_;
};

} // namespace

double cm_stats_docalc_using_calendar(cmop deal, trp t, int32_t mode, int32_t start, int32_t n,
                                      int32_t dc, businessday *calendar, const double *cf,
                                      mb *block_mb, double rate, int32_t freq, int32_t delay,
                                      int32_t curve) {
  if (mode != CMO_CAL_PV && mode != CMO_CAL_TIME_PV && mode != CMO_CAL_CONVEX_PV &&
      mode != CMO_CAL_WAL && mode != CMO_CAL_DISC_MARGIN && mode != CMO_CAL_FILL &&
      mode != CMO_CAL_OPTINT_PV && mode != CMO_CAL_HEDGE_LEG)
    return kNotComputable;
  measure m;
  m.mode = mode;
  m.rate = rate;
  m.freq = freq;
  if (!set_up(deal, m, curve)) return kNotComputable;
  pay_walk w{deal, cm_stats_first_block(deal, t), mode, start, n, dc, calendar};
  if (mode == CMO_CAL_FILL && !w.b) t = nullptr; // the fill pass walks a plain stream then
  w.tranche_path = t && deal->stats.stats_trno >= 0;
  first_date(w, t, delay);
  if (mode == CMO_CAL_FILL) {
    fill_walk(w, t);
    return 0.0;
  }
  if (mode == CMO_CAL_DISC_MARGIN || mode == CMO_CAL_HEDGE_LEG)
    return index_discount_walk(w, t, cf, rate);
  if (mode == CMO_CAL_OPTINT_PV) return own_coupon_walk(w, t, block_mb).run(cf);
  double sum = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    const double t_i = year_fraction(w, adjusted_date(w));
    if (!add_period(deal, m, sum, i, n, t_i, flow_at(deal, cf, i))) return kNotComputable;
    if (sum > 1e20) {
      sum = kNotComputable;
      break;
    }
    next_date(w);
  }
  return finish(m, sum);
}
