#include "analytics/stats/stats_core.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "analytics/stats/aux_vects.h"
#include "analytics/stats/calendar_methods.h"
#include "analytics/stats/calendar_stats.h"
#include "analytics/stats/curve_spread.h"
#include "analytics/stats/dm_index.h"
#include "analytics/stats/stats_lookup.h"
#include "api/ocmo_dates.h"
#include "deal/threads/thread_access.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kNotComputable = 9999999.0;

// The caller's stream: the deal's own record carries the method and frequency for the core.
double caller_stream(cmop deal, double rate, int32_t freq) {
  cmo_stats_fields &s = deal->stats;
  const OCMO *h = deal->ocmop;
  if (!s.statsparamp) s.statsparamp = std::make_unique<ocmot_statsparam>();
  ocmot_statsparam &own = *s.statsparamp;
  own.sp_method = s.stats_method;
  own.sp_freq = freq;
  own.sp_use_yldcrv = 0;
  own.sp_ocmop = nullptr;
  if (s.stats_method == CMO_STATS_PV && s.stats_py_mode) {
    own.sp_use_yldcrv = 1;
    own.sp_ocmop = deal->ocmop;
  }
  if (s.stats_method == CMO_STATS_DISC_MARGIN) {
    own.sp_freq = s.dm_freq > 0 ? s.dm_freq
                  : (h && s.in_stats_call == 1 && h->ocmo_stats_yld_freq > 0) ? h->ocmo_stats_yld_freq
                                                                               : 12;
  }
  auto *rec = static_cast<ocmot_statsparam *>(h ? h->ocmot_statsparam : nullptr);
  return cm_stats_calc(deal, &own, rec, rate);
}

// The day count the average life is measured with: stage day counts only with the forced
// flag 0x40; otherwise 30/360 unless a statistics day count is forced (and not the cash flows').
bool wal_uses_30360(cmop deal) {
  const cmo_stats_fields &s = deal->stats;
  if (s.stats_method != CMO_STATS_WAL) return false;
  if (std::abs(int32_t{s.stats_force_daycount_flags}) & 0x40) return false;
  const bool cf_forced = deal->ocmop && deal->ocmop->ocmo_stats_force_daycount_method == -2;
  return s.stats_force_daycount == -1 || cf_forced;
}

double tranche_stream(cmop deal, double rate, int32_t freq) {
  cmo_stats_fields &s = deal->stats;
  mb *m = cm_thread_get_util_mbp(deal);
  const int32_t n = m ? m->hd.mb_last_per - m->hd.mb_first_per : 0;
  trp t = nullptr;
  if (s.stats_trno >= 0) {
    t = cm_stats_tranche(deal, s.stats_trno);
    if (!t) return kNotComputable;
  } else if (s.stats_trno == CMO_STATS_TRNO_FIRST && deal->items.cmo_ntranches > 0) {
    t = cm_stats_tranche(deal, 1);
  }
  businessday *calendar = nullptr;
  std::unique_ptr<businessday> made;
  int32_t dc = cmo_stats_calendar_methods(deal, &calendar, &made);
  daycount *forced = deal->conv.stats_forced_dc.get();
  const uint8_t saved = forced ? forced->method : 0;
  if (wal_uses_30360(deal)) {
    dc = 0;
    if (forced) forced->method = 0;
  }
  const int32_t delay = deal->ocmop ? deal->ocmop->ocmot_delay_days : 0;
  const double value = cm_stats_docalc_using_calendar(
      deal, t, s.stats_method, s.stats_settle_date, n, dc, calendar, m ? m->mb_vcashflow : nullptr,
      m, rate, freq, delay, s.stats_py_mode);
  if (forced) forced->method = saved;
  return value;
}

// The code of period i of the record: its per-period vector when it has one, else the record's
// code without the flag 0x40 (sign kept); -3 counts as 0.
int32_t period_daycount(const ocmot_statsparam *rec, int32_t i) {
  int32_t code = 0;
  if (!rec->sp_vdaycount.empty()) {
    code = i < static_cast<int32_t>(rec->sp_vdaycount.size()) ? rec->sp_vdaycount[i] : 0;
  } else {
    const int32_t magnitude = std::abs(rec->sp_daycount) & ~0x40;
    code = rec->sp_daycount < 0 ? -magnitude : magnitude;
  }
  return code == -3 ? 0 : code;
}

double period_flow(const ocmot_statsparam *rec, int32_t i, double cutoff) {
  const double f = rec->sp_vcashflow ? rec->sp_vcashflow[i] : 0.0;
  return cutoff == 0.0 || f > cutoff ? f : 0.0;
}

int32_t period_date(const ocmot_statsparam *rec, int32_t i) {
  return i < static_cast<int32_t>(rec->sp_vdates.size()) ? rec->sp_vdates[i] : 0;
}

int32_t reset_date(const ocmot_statsparam *rec, int32_t i) {
  return i < static_cast<int32_t>(rec->sp_vreset_dates.size()) ? rec->sp_vreset_dates[i] : 0;
}

// Years from `from` to period i's date by the period's day count.
double period_time(cmop deal, const ocmot_statsparam *rec, int32_t from, int32_t i) {
  daycount record;
  const int32_t code = period_daycount(rec, i);
  record.method = static_cast<uint8_t>(code);
  return cmo_frac_till_next(deal, from, period_date(rec, i), code ? &record : nullptr, nullptr);
}

constexpr int32_t kExplicitForecast = 9999; // the margin's index is the caller's forecast
constexpr int32_t kOwnIndex = 9990;         // the record's vector of the tranche's own index
constexpr int32_t kIndexFloor = 9989;       // the record's vector of the tranche's index floor
constexpr double kFloorOfTheRecord = 9999.0; // the floor setting that asks for that vector

const ocmot_index_values *index_values(const ocmot_statsparam *rec, int32_t id) {
  for (const ocmot_index_values *v = rec->sp_index_list.get(); v; v = v->iv_next.get())
    if (v->iv_index == id) return v;
  return nullptr;
}

double index_entry(const ocmot_index_values *v, int32_t j) {
  return v && j >= 0 && j < static_cast<int32_t>(v->iv_values.size()) ? v->iv_values[j] : 0.0;
}

// The index lag the margin reads the record's index vectors with: the record's lag, cut by the
// deal's lag adjustment when there is one (a lag of 0 or less then counts backwards).
int32_t margin_lag(const cmo_stats_fields &s, int32_t lag) {
  if (s.dm_lag_adjust == 0) return std::max(lag, 0);
  return lag > 0 ? std::max(lag - std::max(s.dm_lag_adjust, 0), 0) : -lag;
}

// The index value of period i whose reset is r, the reset's own period being j: the caller's
// forecast at r, or entry shift + lag + j of the record's vector (clamped to it) raised to the
// floor. False when the record has no usable index vector.
struct margin_index {
  cmop deal;
  const ocmot_statsparam *rec;
  int32_t shift, lag;
  const ocmot_index_values *values = nullptr, *floor = nullptr;

  margin_index(cmop d, const ocmot_statsparam *r, int32_t sh) : deal(d), rec(r), shift(sh) {
    const cmo_stats_fields &s = deal->stats;
    lag = margin_lag(s, rec->sp_index_lag);
    floor = index_values(rec, kIndexFloor);
    values = index_values(rec, s.dm_use_own_index ? kOwnIndex : s.dm_index);
  }

  bool value(int32_t r, int32_t j, double *x) const {
    const cmo_stats_fields &s = deal->stats;
    if (s.dm_index == kExplicitForecast) {
      *x = cm_get_DM_index_from_fcastp(deal, r);
      return true;
    }
    const int32_t len = values ? std::min(values->iv_n, static_cast<int32_t>(values->iv_values.size())) : 0;
    if (len <= 0) return false;
    j = std::clamp(shift + lag + j, 0, len - 1);
    *x = values->iv_values[j];
    if (s.dm_index_floor == 0.0) return true;
    const double f = s.dm_index_floor == kFloorOfTheRecord ? index_entry(floor, j) : s.dm_index_floor;
    if (f != 0.0 && *x < f) *x = f;
    return true;
  }
};

// Method 3 over the record: each flow discounted at index plus margin `m` with simple interest
// from the last reset, the factor compounding at every reset. A period without a reset takes
// the index of the next period that has one.
double margin_core(cmop deal, const ocmot_statsparam *own, const ocmot_statsparam *rec, double m,
                   int32_t n, int32_t shift, double cutoff) {
  const cmo_stats_fields &s = deal->stats;
  const margin_index idx(deal, rec, shift);
  const bool outputs = (s.stats_keep_df && !s.stats_vdf.empty()) || s.stats_keep_index;
  const int32_t f = own->sp_freq;
  double sum = 0.0, kept = 1.0, R = 0.0, previous = -999.0;
  int32_t from = rec->sp_start_date;
  for (int32_t i = 1; i <= n; ++i) {
    const double cf = period_flow(rec, i, cutoff);
    int32_t r = reset_date(rec, i), j = i;
    if (r <= 0 && cf == 0.0 && !outputs) continue;
    for (int32_t k = i + 1; r <= 0 && k <= rec->sp_nper; ++k)
      if (reset_date(rec, k) > 0) {
        r = reset_date(rec, k);
        j = k;
      }
    double x = 0.0;
    if (!idx.value(r, j, &x)) return kNotComputable;
    cm_stats_aux_put(deal, 1, i, x);
    if (f == 12) {
      R = (x + m) * 0.01;
    } else if (x != previous) {
      R = ocmo_convert_yield_units(0, x + m, 12, f) * 0.01;
      previous = x;
    }
    const double D = kept * (1.0 + R * period_time(deal, rec, from, i));
    if ((std::fabs(D) < 1e-9 && std::fabs(cf) >= std::fabs(D) * 1e30) || D <= 0.0)
      return kNotComputable;
    sum += cf / D;
    cm_stats_aux_put(deal, 0, i, 1.0 / D);
    if (reset_date(rec, i) > 0) {
      from = period_date(rec, i);
      kept = D;
    }
    if (sum > 1e20) return kNotComputable;
  }
  return sum;
}

} // namespace

int32_t cm_stats_yield_freq(cmop deal) {
  const OCMO *h = deal->ocmop;
  if (h && deal->stats.in_stats_call == 1 && h->ocmo_stats_yld_freq > 0) return h->ocmo_stats_yld_freq;
  return 2;
}

double cmo_stats_docalc(cmop deal, double rate) {
  const int32_t freq = cm_stats_yield_freq(deal);
  if (deal->stats.stats_trno == CMO_STATS_TRNO_STATSPARAM) return caller_stream(deal, rate, freq);
  return tranche_stream(deal, rate, freq);
}

double cm_stats_calc(cmop deal, ocmot_statsparam *own, ocmot_statsparam *rec, double rate) {
  int32_t shift = 0;
  if (own->sp_override) {
    rec = own->sp_override;
    shift = own->sp_nper - rec->sp_nper;
  }
  if (!rec) return kNotComputable;
  if (rec->sp_daycount == DC_VECTOR && rec->sp_vdaycount.empty()) return kNotComputable;
  const int32_t method = own->sp_method;
  if (method != CMO_STATS_PV && method != CMO_STATS_TIME_PV && method != CMO_STATS_CONVEX_PV &&
      method != CMO_STATS_DISC_MARGIN)
    return kNotComputable;
  const int32_t n = rec->sp_nper - (rec->sp_index_lag > 0 ? rec->sp_index_lag : 0);
  const double f = own->sp_freq;
  const int8_t saved_basis = deal->stats.stats_year_basis;
  deal->stats.stats_year_basis = static_cast<int8_t>(rec->sp_year_basis & 0xff);
  const double cutoff = deal->ocmop ? deal->ocmop->ocmo_stats_cf_cutoff : 0.0;
  if (deal->stats.stats_keep_df) cm_stats_aux_put(deal, 0, 0, 1.0);
  if (method == CMO_STATS_DISC_MARGIN) {
    const double margin = margin_core(deal, own, rec, rate, n, shift, cutoff);
    deal->stats.stats_year_basis = saved_basis;
    return margin;
  }
  double b = 1.0 + rate / (100.0 * f);
  // At a spread over the curve the base is found again at every period's maturity.
  std::optional<cm_curve_spread> curve;
  if (method == CMO_STATS_PV && own->sp_use_yldcrv)
    curve.emplace(deal, own->sp_ocmop ? own->sp_ocmop : deal->ocmop);
  double sum = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    const double t = period_time(deal, rec, rec->sp_start_date, i);
    const double cf = period_flow(rec, i, cutoff);
    if (curve && !curve->base_at(rate, own->sp_freq, t, &b)) {
      sum = kNotComputable;
      break;
    }
    if (method == CMO_STATS_PV) {
      if (b > -1e-9 && b < 1e-9) {
        sum = kNotComputable;
        break;
      }
      const double d = (b < 0.0 ? -1.0 : 1.0) * std::exp(std::log(std::fabs(b)) * f * t);
      sum += cf / d;
      cm_stats_aux_put(deal, 0, i, 1.0 / d);
    } else {
      // A base at or below 0 has no factor to divide by: the weighted sum is not computable.
      if (!(b > 0.0)) {
        sum = kNotComputable;
        break;
      }
      const double weight = method == CMO_STATS_TIME_PV ? t : t * (t + 0.5);
      sum += weight * cf / std::pow(b, f * t);
    }
    if (sum > 1e20) {
      sum = kNotComputable;
      break;
    }
  }
  deal->stats.stats_year_basis = saved_basis;
  return sum;
}

double cm_stats_docalc_fcn(void *ctx, double rate) {
  return cmo_stats_docalc(static_cast<cmop>(ctx), rate);
}
