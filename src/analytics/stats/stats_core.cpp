#include "analytics/stats/stats_core.h"

#include <cmath>
#include <memory>

#include "analytics/stats/aux_vects.h"
#include "analytics/stats/calendar_methods.h"
#include "analytics/stats/calendar_stats.h"
#include "analytics/stats/stats_lookup.h"
#include "deal/errors/not_supported.h"
#include "deal/threads/thread_access.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kNotComputable = 9999999.0;

// The caller's stream: the deal's own record carries the method and frequency for the core.
double caller_stream(cmop deal, double rate, int32_t freq) {
  cmo_stats_fields &s = deal->stats;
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
    const OCMO *h = deal->ocmop;
    own.sp_freq = s.dm_freq > 0 ? s.dm_freq
                  : (h && s.in_stats_call == 1 && h->ocmo_stats_yld_freq > 0) ? h->ocmo_stats_yld_freq
                                                                               : 12;
  }
  auto *rec = static_cast<ocmot_statsparam *>(deal->ocmop ? deal->ocmop->ocmo_statsparamp : nullptr);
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
  if (own->sp_override) rec = own->sp_override;
  if (!rec) return kNotComputable;
  if (rec->sp_daycount == DC_VECTOR && rec->sp_vdaycount.empty()) return kNotComputable;
  const int32_t method = own->sp_method;
  if (method == CMO_STATS_DISC_MARGIN) {
    cm_not_supported(deal, "Discount margin of a caller-supplied stream", "cm_stats_calc");
    return kNotComputable;
  }
  if (method == CMO_STATS_PV && own->sp_use_yldcrv) {
    cm_not_supported(deal, "Discounting over the yield curve", "cmo_yldcrv_yield_at_maturity");
    return kNotComputable;
  }
  if (method != CMO_STATS_PV && method != CMO_STATS_TIME_PV && method != CMO_STATS_CONVEX_PV)
    return kNotComputable;
  const int32_t n = rec->sp_nper - (rec->sp_index_lag > 0 ? rec->sp_index_lag : 0);
  const double f = own->sp_freq;
  const int8_t saved_basis = deal->stats.stats_year_basis;
  deal->stats.stats_year_basis = static_cast<int8_t>(rec->sp_year_basis & 0xff);
  const double cutoff = deal->ocmop ? deal->ocmop->ocmo_stats_cf_cutoff : 0.0;
  if (deal->stats.stats_keep_df) cm_stats_aux_put(deal, 0, 0, 1.0);
  const double b = 1.0 + rate / (100.0 * f);
  double sum = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    daycount record;
    const int32_t code = period_daycount(rec, i);
    record.method = static_cast<uint8_t>(code);
    const double t = cmo_frac_till_next(deal, rec->sp_start_date, period_date(rec, i),
                                        code ? &record : nullptr, nullptr);
    const double cf = period_flow(rec, i, cutoff);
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
