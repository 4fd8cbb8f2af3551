// The cluster amortisation schedule (see collateral/clustering/amort_sched.h).
#include "collateral/clustering/amort_sched.h"

#include <algorithm>
#include <cmath>

#include "collateral/clustering/partial_group_pools.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pools.h"
#include "parser/collateral/level_payments.h"
#include "util/deal_daycount.h"

namespace {

constexpr uint8_t kAmortLevel = 0;
constexpr uint8_t kAmortLevelToo = 4;
constexpr uint8_t kAmortInterestFirst = 2;
constexpr uint32_t kServVariableFlags = 0x4000 | 0x8000;
constexpr int32_t kMonthly = 12;

void grow(std::vector<double> &vec, int32_t last) {
  if (last >= 0 && vec.size() < static_cast<size_t>(last) + 1)
    vec.resize(static_cast<size_t>(last) + 1, 0.0);
}

// The month-length index of each calendar month (0: 28 days, 1: 29, 2: 30, 3: 31).
const int kMonthLength[2][12] = {{3, 0, 3, 2, 3, 2, 3, 3, 2, 3, 2, 3},  // normal years
                                 {3, 1, 3, 2, 3, 2, 3, 3, 2, 3, 2, 3}}; // leap years

// The day-count method of a servicing record: 30/360 without one; a VECTOR record's method at
// its last position, or its first listed one when that position is below 1.
int32_t daycount_kind(const cmpiserv *s) {
  const daycount *dc = s ? s->cmpiserv_daycount.get() : nullptr;
  if (!dc) return DC_30360;
  if (dc->method != DC_VECTOR) return dc->method;
  if (dc->vector.empty()) return DC_30360;
  const size_t at = dc->last >= 1 ? static_cast<size_t>(dc->last) : 0;
  return dc->vector[std::min(at, dc->vector.size() - 1)];
}

// The monthly rates of a member's schedule. A day-based method earns its per-day rate times
// the calendar month's days (by month-length index, normal and leap years); the 30-day methods
// earn one rate every month.
struct month_rates {
  bool by_days = false;
  double flat = 0.0;        // the monthly rate of a 30-day method
  double factor[2][4] = {}; // by_days: [leap][month-length index]
  int32_t month = 0;        // by_days: the calendar month at hand, 0 = January
  int32_t year = 0;

  month_rates(int32_t kind, double gross, int32_t base_date) {
    double normal_denom = 0.0, leap_denom = 0.0;
    switch (kind) {
    case DC_ACTUAL360:
    case DC_ACTUALCY360: normal_denom = leap_denom = 36000.0; break;
    case DC_ACTUAL365:
    case DC_ACTUALCY365: normal_denom = leap_denom = 36500.0; break;
    case DC_ACTUALACTUAL: normal_denom = 36500.0, leap_denom = 36600.0; break;
    case DC_30365: flat = gross * 30.0 / 36500.0; return;
    default: flat = gross * 30.0 / 36000.0; return;
    }
    by_days = true;
    // The methods that count no 29 February earn a 28-day month in every February.
    const bool no_leap_day = kind == DC_ACTUALCY360 || kind == DC_ACTUALCY365;
    for (int leap = 0; leap < 2; ++leap)
      for (int m = 0; m < 4; ++m) {
        const int days = no_leap_day && m == 1 ? 28 : 28 + m;
        factor[leap][m] = gross / (leap ? leap_denom : normal_denom) * days;
      }
    month = base_date / 100 % 100 - 1;
    if (month < 0 || month > 11) month = 0; // no base date: from January
    year = base_date / 10000;
  }
  // The rate of the month at hand, then a step to the next calendar month.
  double next() {
    if (!by_days) return flat;
    const int leap = year % 4 == 0 ? 1 : 0;
    const double r = factor[leap][kMonthLength[leap][month]];
    if (++month >= 12) {
      month = 0;
      ++year;
    }
    return r;
  }
};

// A deal of independent groups run for a partial list of groups (unless it keeps them all) does
// not amortise the pools outside the list: their whole balance falls in month 1.
bool paid_at_once(const cmo *deal, const pool *pip) {
  const bool keeps_all = deal->alteropt && deal->alteropt->alto_keep_independent_groups;
  return deal->grp.has_independent_groups && !keeps_all &&
         cm_pool_outside_partial_groups(deal, pip);
}

bool servicing_blocks(const cmpiserv *s) {
  return s->cmpiserv_pmts_per_year != kMonthly ||
         (s->cmpiserv_flags & CMO_SERV_AMORT_SCHEDULE) || s->serv_amort_sched ||
         s->cmpiserv_pistlp;
}

} // namespace

int cm_amort_sched_ok(cmop, const pool *pip) {
  if (pip->pi_bondp) return 0;
  const cmpiserv *s = pip->pi_cmpiservp;
  if (s && servicing_blocks(s)) return 0;
  switch (pip->pi_amort_type) {
  case kAmortLevel:
  case kAmortLevelToo:
    if (pip->pi_gtpm_kind != 0 || pip->pi_armp ||
        (s && (s->cmpiserv_flags & kServVariableFlags)) ||
        (pip->pi_curpmt > 0.0 && pip->pi_balloon != 0))
      return 0;
    return 1;
  case kAmortInterestFirst:
    return pip->pi_noamort_mos == 0 ? 1 : 0;
  default:
    return 0;
  }
}

int32_t cm_schedp_calc(cmop deal, pool *pip, int32_t n, std::vector<double> &vec) {
  double b = pip->pi_curbal;
  if (paid_at_once(deal, pip)) {
    grow(vec, 1);
    vec[1] += b;
    return 1;
  }
  const int32_t term = pip->pi_remterm;
  double payment = pip->pi_curpmt;
  const double gross = pip->pi_wac + pip->pi_servfee;
  month_rates rates(daycount_kind(pip->pi_cmpiservp), gross, deal->clock.coll_base_paydate);
  // The level payment of a day-based method is the one at 30/360.
  const double level_rate = rates.by_days ? gross * 30.0 / 36000.0 : rates.flat;
  if (payment <= 0.0) payment = cm_calc_pool_curpmt(deal, b, level_rate, term, 1);
  if (pip->pi_balloon != 0) {
    grow(vec, 1);
    vec[0] += payment;
    return pip->pi_balloon > pip->pi_wala ? pip->pi_balloon - pip->pi_wala : 1;
  }
  // Grown to the term whatever the length so far: a balloon member before may have raised the
  // length beyond the vector.
  (void)n;
  grow(vec, term);
  int32_t len = term;
  if (pip->pi_amort_type != kAmortInterestFirst) {
    for (int32_t i = 1; i <= term; ++i) {
      const double principal = payment - b * rates.next();
      b -= principal;
      vec[static_cast<size_t>(i)] += principal;
      if (b <= 0.0) {
        len = i;
        break;
      }
    }
  }
  grow(vec, len);
  vec[static_cast<size_t>(std::max(len, 0))] += b;
  return len;
}

int32_t cm_schedp_from_picluster(cmop, pool *pip, int32_t, std::vector<double> &vec) {
  const pi_cluster *c = pip->pi_clusterp;
  if (!c || c->picl_sched_len <= 0) return -1;
  // The schedule is read only as far as it was written.
  const int32_t len =
      std::min<int32_t>(c->picl_sched_len, static_cast<int32_t>(c->picl_sched.size()) - 1);
  grow(vec, len);
  for (int32_t i = 1; i <= len; ++i)
    vec[static_cast<size_t>(i)] += c->picl_sched[static_cast<size_t>(i)];
  return len;
}

void cm_calc_picluster_amort_sched(cmop deal, pool *rep) {
  pi_cluster *c = rep->pi_clusterp;
  if (!c) return;
  c->picl_sched_len = 0;
  c->picl_sched.clear();
  if (!cm_amort_sched_ok(deal, rep)) return;
  std::vector<double> vec;
  int32_t len = 0;
  for (pool *m = c->picl_members; m; m = m->pi_next) {
    const bool actual = m->pi_actfactor >= 0.0005 &&
                        (m->pi_agency == CMO_AGENCY_GNMA || m->pi_agency == CMO_AGENCY_GNM2);
    m->pi_curbal = m->pi_origbal * (actual ? m->pi_actfactor : m->pi_factor);
    if (std::fabs(m->pi_curbal) < 5e-5) continue;
    const int32_t got = m->pi_clusterp ? cm_schedp_from_picluster(deal, m, len, vec)
                                       : cm_schedp_calc(deal, m, len, vec);
    if (got < 0) return;
    len = std::max(len, got);
  }
  if (rep->pi_balloon != 0) {
    rep->pi_curpmt = vec.empty() ? 0.0 : vec[0];
    return;
  }
  grow(vec, len);
  c->picl_sched_len = len;
  c->picl_sched = std::move(vec);
  rep->pi_remterm = len;
  if (rep->pi_origterm < rep->pi_remterm) rep->pi_origterm = rep->pi_remterm;
  if (len > 0 && rep->pi_amort_type == kAmortInterestFirst) rep->pi_amort_type = kAmortLevel;
}
