// The cluster amortisation schedule (see collateral/clustering/amort_sched.h).
#include "collateral/clustering/amort_sched.h"

#include <algorithm>
#include <cmath>

#include "collateral/clustering/cluster_unbuilt.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pools.h"
#include "parser/collateral/level_payments.h"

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
  const int32_t term = pip->pi_remterm;
  double payment = pip->pi_curpmt;
  if (pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_daycount)
    cm_cluster_unbuilt(deal, "Day-count schedules of cluster members");
  const double rate = (pip->pi_wac + pip->pi_servfee) * 30.0 / 36000.0;
  if (payment <= 0.0) payment = cm_calc_pool_curpmt(deal, b, rate, term, 1);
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
      const double principal = payment - b * rate;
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
