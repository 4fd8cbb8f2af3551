// The clustering of a deal's pools (see collateral/clustering/cluster_pools.h).
#include "collateral/clustering/cluster_pools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "collateral/clustering/arm_keys.h"
#include "collateral/clustering/cluster_build.h"
#include "collateral/clustering/cluster_strids.h"
#include "collateral/clustering/cluster_unbuilt.h"
#include "collateral/clustering/feature_keys.h"
#include "collateral/clustering/group_key.h"
#include "collateral/clustering/loandata_sums.h"
#include "collateral/clustering/penalty_keys.h"
#include "collateral/clustering/servicing_keys.h"
#include "collateral/clustering/student_loan_keys.h"
#include "collateral/clustering/pool_liveness.h"
#include "collateral/clustering/swap_asset_order.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/user_callback.h"
#include "deal/items/definevar.h"
#include "deal/items/loanval_store.h"
#include "deal/items/pool_record.h"
#include "deal/items/reverse_mortgage.h"
#include "deal/items/serv_formulas.h"
#include "deal/record/deal_alloc.h"
#include "util/clusters.h"

const char CM_MSG_CLUSTER_OVERFLOW[] = "CM_CLUSTER_POOLS:  integer ovfl (too many pools)";

namespace {

constexpr int32_t kKeyInt = 1;
constexpr int32_t kKeyDouble = 4;
constexpr int32_t kDefaultAgeClamp = 30;
constexpr int8_t kCategoryNotClustered = 13;
constexpr int8_t kCategory11 = 11;
constexpr uint8_t kAmortNotClustered = 13;
constexpr uint8_t kAmortInterestFirst = 2;
constexpr int32_t kDummyIndex = -999;
// Steps after the first that are keyed one by one (the count is a signed byte).
constexpr int32_t kMaxFurtherArmSteps = 127;

// The default gross-rate bands: k squared over 2 for k = 0 to 6, below a first point -1.
const double kDefaultBands[] = {-1.0, 0.0, 0.5, 2.0, 4.5, 8.0, 12.5, 18.0};

// One clusterable pool: its key of the dimension at hand, the pool, and its place in the list.
struct cluster_item {
  union {
    int32_t i;
    double d;
  } key;
  pool *pip;
  int32_t pos;
};
constexpr int32_t kKeyOffset = static_cast<int32_t>(offsetof(cluster_item, key));

double gross(const pool *p) { return p->pi_wac + p->pi_servfee; }

// The caller's cash-flow-type key of the settings: (public deal handle, pool) -> the key.
using cm_cluster_cftype_fcn_t = int32_t (*)(OCMO *, pool *);

// The cash-flow-type key: the caller's callback when the settings have one (called inside the
// bracket for caller code, so that an error it raises is raised in the deal afterwards), else
// the pool's cash-flow type with 27, 28 and 29 taken as 45.
int32_t cftype_key(cmop deal, pool *p) {
  if (ocmo_callback_fcn f = deal->cluster->cluster_user_cftype_fcn) {
    int32_t key = 0;
    const auto fcn = reinterpret_cast<cm_cluster_cftype_fcn_t>(f);
    cm_call_user_callback(deal, [&] { key = fcn(deal->ocmop, p); });
    return key;
  }
  const int32_t t = p->pi_cftype;
  return t == 27 || t == 28 || t == 29 ? 45 : t;
}

// What the keys not built yet would have to tell apart.
const char *unbuilt_feature(const pool *p) {
  if (const char *what = cm_cluster_serv_unbuilt(p)) return what;
  return cm_cluster_feature_unbuilt(p);
}

bool clusterable(cmop deal, const pool *p) {
  if (p->pi_cmop || p->pi_noamort_mos < 0 || p->pi_amort_type == kAmortNotClustered ||
      p->pi_category == kCategoryNotClustered || !cm_cluster_feature_clusterable(deal, p) ||
      !cm_cluster_serv_clusterable(p))
    return false;
  if (const char *what = unbuilt_feature(p)) {
    cm_cluster_unbuilt(deal, what);
    return false;
  }
  return true;
}

// The items and their clusters while the keys are applied.
struct splitter {
  cmop deal;
  std::vector<cluster_item> items;
  std::vector<void *> order;
  std::vector<int32_t> starts;
  int32_t nclusters = 1;

  splitter(cmop d, const std::vector<pool *> &pools) : deal(d), items(pools.size()) {
    for (size_t i = 0; i < pools.size(); ++i) {
      items[i].pip = pools[i];
      items[i].pos = static_cast<int32_t>(i);
      order.push_back(&items[i]);
    }
    starts.assign(pools.size() + 1, 0);
  }
  int32_t count() const { return static_cast<int32_t>(items.size()); }
  bool all_single() const { return nclusters >= count(); }

  void cut(int32_t type, int32_t wanted, double distance, const double *breaks, double precision) {
    nclusters = orvexsys_cluster_new_dim(order.data(), count(), starts.data(), nclusters,
                                         kKeyOffset, type, &wanted, &distance, breaks, precision,
                                         1, cmo_ctx(deal), nullptr);
  }
  // An integer key: applied only when it differs between two pools; equal values stay together
  // (distance 0.5) unless a count or break points say otherwise.
  template <class F>
  void by_int(F key, int32_t wanted = 0, double distance = 0.5, const double *breaks = nullptr,
              double precision = 0.0) {
    bool differs = false;
    for (cluster_item &it : items) {
      it.key.i = key(it.pip);
      differs = differs || it.key.i != items.front().key.i;
    }
    if (differs) cut(kKeyInt, wanted, distance, breaks, precision);
  }
  template <class F>
  void by_double(F key, int32_t wanted, double distance, const double *breaks, double precision) {
    if (count() < 2) return;
    for (cluster_item &it : items) it.key.d = key(it.pip);
    cut(kKeyDouble, wanted, distance, breaks, precision);
  }
  // Every cluster sorted back into the pools' list order, without a split.
  void final_order() {
    for (cluster_item &it : items) it.key.i = it.pos;
    cut(kKeyInt, 0, count() + 1.0, nullptr, 0.0);
  }
  // The clusters in order, each with its pools in order.
  std::vector<std::vector<pool *>> clusters() const {
    std::vector<std::vector<pool *>> out;
    for (int32_t c = 0; c < nclusters; ++c) {
      const int32_t end = c + 1 < nclusters ? starts[static_cast<size_t>(c) + 1] : count();
      std::vector<pool *> run;
      for (int32_t k = starts[static_cast<size_t>(c)]; k < end; ++k)
        run.push_back(static_cast<cluster_item *>(order[static_cast<size_t>(k)])->pip);
      out.push_back(std::move(run));
    }
    return out;
  }
};

// The lowest and the highest positive gross rate over the pools that count.
struct rate_span {
  double low = 0.0, high = 0.0;
  bool any = false;
  void note(const pool *p) {
    if (!cm_pool_is_live(p)) return;
    const double g = gross(p);
    low = any ? std::min(low, g) : g;
    if (g > 0.0) high = std::max(high, g);
    any = true;
  }
  bool wants_bands() const {
    return high > 0.0 && (low < 0.0 || std::sqrt(2.0 * high) - std::sqrt(2.0 * low) > 1.0);
  }
};

// The identity keys: group, paid-down pools, category, agency, cash-flow type, prefunding, the
// loan-data items and the pay day.
void identity_keys(splitter &s, const std::vector<pool *> &pools) {
  cmop deal = s.deal;
  if (deal->top_groupno > 0) s.by_int([deal](pool *p) { return cm_cluster_groupno(deal, p); });
  const bool ignore_paid = deal->alteropt && deal->alteropt->alto_ignore_paiddown_collat;
  if (!ignore_paid && !deal->cluster->cluster_dont_separate_paiddown)
    s.by_int([](const pool *p) { return cm_pool_is_live(p) ? 0 : 1; });
  s.by_int([](const pool *p) { return static_cast<int32_t>(p->pi_category); });
  s.by_int([](const pool *p) { return p->pi_agency; });
  s.by_int([deal](pool *p) { return cftype_key(deal, p); });
  s.by_int([](const pool *p) { return static_cast<int32_t>(p->pi_gtpm_kind); });
  for (int32_t no = 0; no < deal->loandata.n && !s.all_single(); ++no) {
    if (!cm_cluster_loandata_item(deal, no)) continue;
    cluster_strid ids;
    s.by_int([deal, &ids, no](const pool *p) { return cm_cluster_loandata_id(deal, ids, p, no); });
  }
  if (!s.all_single() && cm_cluster_keys_paydays(pools))
    s.by_int([deal](const pool *p) { return cm_cluster_pay_dd_ID(deal, p); });
}

// The ARM step keys, step position by step position, and the current-payment mark.
void arm_keys(splitter &s) {
  cmop deal = s.deal;
  if (!deal->coll.cmo_coll_has_arm) return;
  const OCMOMISC_CLUSTER &c = *deal->cluster;
  if (c.cluster_arm_reset_detail) s.by_int(cm_cluster_arm_reset_detail_key);
  int32_t further = 1;
  for (const cluster_item &it : s.items)
    further = std::max(further, cm_cluster_further_arm_steps(it.pip));
  further = std::min(further, kMaxFurtherArmSteps);
  for (int32_t i = 0; i <= further; ++i) {
    // A step the pool's chain does not reach keys as -i.
    const auto step = [i](auto field) {
      return [i, field](const pool *p) {
        const pi_arm *a = nextarm(p, i);
        return a ? static_cast<int32_t>(field(p, a)) : -i;
      };
    };
    // The reset periods of a lone first step without an index do not count.
    const auto lone = [](const pool *p, const pi_arm *a) {
      return a == p->pi_armp && a->piarm_index_code == kDummyIndex && !a->piarm_next;
    };
    s.by_int(step([](const pool *, const pi_arm *a) { return a->piarm_index_code; }));
    if (c.cluster_arm_reset_detail)
      s.by_int(step([](const pool *, const pi_arm *a) { return a->piarm_ntill_intreset; }));
    s.by_int(step([lone](const pool *p, const pi_arm *a) {
      return lone(p, a) ? kDummyIndex : a->piarm_intreset_freq;
    }));
    s.by_int(step([lone](const pool *p, const pi_arm *a) {
      return lone(p, a) ? kDummyIndex : a->piarm_ntill_pmtreset;
    }));
    s.by_int(step([lone](const pool *p, const pi_arm *a) {
      return lone(p, a) ? kDummyIndex : a->piarm_pmtreset_freq;
    }));
    s.by_int(step([](const pool *, const pi_arm *a) { return a->piarm_index_kind; }));
    s.by_int(step([](const pool *, const pi_arm *a) { return a->piarm_negam_limit_action; }));
    if (c.cluster_narmmargins > 1)
      s.by_double([i](const pool *p) {
        const pi_arm *a = nextarm(p, i);
        return a ? a->piarm_margin : -100.0 * i;
      }, c.cluster_narmmargins, 0.0, nullptr, 5e-5);
    if (i > 0) s.by_int(step([](const pool *, const pi_arm *a) { return a->piarm_stage_start; }));
  }
  s.by_int([](const pool *p) { return p->pi_curpmt > 0.0 ? 1 : 0; });
}

// The amortisation keys.
void amortisation_keys(splitter &s) {
  s.by_int([](const pool *p) { return static_cast<int32_t>(p->pi_amort_type); });
  s.by_int([](const pool *p) {
    if (p->pi_amort_type != kAmortInterestFirst) return -2;
    if (p->pi_noamort_mos >= 1) return (std::min(p->pi_noamort_mos, p->pi_remterm) + 5) / 12 - 1000;
    return p->pi_balloon == 0 ? (p->pi_remterm + 5) / 12 : -1;
  });
  s.by_int(cm_cluster_constant_pmt_key);
  s.by_int(cm_cluster_amort_sched_key);
  s.by_int([](const pool *p) { return p->pi_category == kCategory11 ? 1 : 0; });
  if (s.deal->cluster->cluster_pct_detail) {
    s.by_double([](const pool *p) { return p->pi_pct; }, 0, 1e-6, nullptr, 1e-6);
    s.by_double([](const pool *p) { return p->pi_int_pct; }, 0, 1e-6, nullptr, 1e-6);
  }
}

// The student-loan terms (collateral/clustering/student_loan_keys.h), each text with its own
// numbering.
void student_loan_keys(splitter &s) {
  for (int32_t k = 0; k < CMO_CLUSTER_STL_NKEYS; ++k)
    s.by_int([k](const pool *p) { return cm_cluster_stl_key(p, k); });
  cmop deal = s.deal;
  for (int32_t t = 0; t < CMO_CLUSTER_STL_NTEXTS; ++t) {
    cluster_strid ids;
    s.by_int([deal, &ids, t](const pool *p) { return cm_cluster_stl_text_key(deal, ids, p, t); });
  }
}

// Whether the loan is a reverse mortgage, its type, its scheduled-payment term, its maximum
// claim over its balance and its remaining years.
void reverse_mortgage_keys(splitter &s) {
  s.by_int([](const pool *p) { return cm_cluster_rml_of(p) ? 1 : 0; });
  s.by_int([](const pool *p) {
    const pirml *r = cm_cluster_rml_of(p);
    return r ? r->pirml_type : 0;
  });
  s.by_int([](const pool *p) {
    const pirml *r = cm_cluster_rml_of(p);
    return r ? r->pirml_sched_pmt_term : 0;
  });
  s.by_double(cm_cluster_rml_claim_ratio_key, 0, 0.1, nullptr, 0.0);
  s.by_int([](const pool *p) { return p->pi_remterm / 12; });
}

// The values of the LOANVAL variables declared CLUSTER SEPARATE, and the servicing records with
// their formulas.
void loanval_and_servicing_keys(splitter &s, const std::vector<pool *> &pools) {
  cmop deal = s.deal;
  for (const definevar *v = deal->definevars; v; v = v->next)
    if (v->kind == CMO_DEFVAR_STATIC && v->subkind == CMO_STATIC_LOANVAL &&
        v->cluster_method == CMO_LOANVAL_CLUSTER_SEPARATE)
      s.by_double([deal, v](const pool *p) {
        return cm_get_static_loanval_definevar(deal, p, v->dv_count);
      }, 0, 9e-32, nullptr, 0.0);
  for (const definevar *v = deal->definevars; v; v = v->next)
    if (v->kind == CMO_DEFVAR_COLLAT && v->subkind == CMO_COLLAT_LOANVAL &&
        v->cluster_method == CMO_LOANVAL_CLUSTER_SEPARATE)
      s.by_double([deal, v](const pool *p) {
        return cm_access_pip_collat_loanval_definevar(deal, p, 0, v->dv_count);
      }, 0, 9e-32, nullptr, 0.0);
  if (s.all_single()) return;
  if (deal->coll.cmo_coll_has_piserv_info) {
    s.by_int(cm_cluster_serv_presence_key);
    if (deal->coll.collat_adjust) {
      s.by_int(cm_cluster_contrib_kind_key);
      s.by_int(cm_cluster_contrib_currency_key);
    }
    for (exprp cmpiserv::*slot : cm_serv_formula_slots()) {
      if (!cm_cluster_serv_formula_filled(pools, slot)) continue;
      cluster_strid ids;
      s.by_int([deal, &ids, slot](const pool *p) {
        return cm_cluster_serv_formula_key(deal, ids, p, slot);
      });
    }
    const bool phases = cm_cluster_keys_pay_phase(pools);
    if (phases) s.by_int(cm_cluster_pmts_per_year_key);
    s.by_int(cm_cluster_serv_nonperforming_key);
    if (phases) s.by_int([deal](const pool *p) { return cm_cluster_pay_phase_key(deal, p); });
  }
  s.by_int([](const pool *p) { return p->pi_armp && p->pi_armp->arm_stepup ? 1 : 0; });
  if (deal->coll.cmo_coll_has_stl) student_loan_keys(s);
  if (deal->coll.cmo_coll_has_rml) reverse_mortgage_keys(s);
}

// The rate, term and age keys of the settings, the default bands, balloons and the factor sign.
void rate_and_term_keys(splitter &s, const rate_span &span) {
  cmop deal = s.deal;
  const OCMOMISC_CLUSTER &c = *deal->cluster;
  if (c.cluster_ngrossrates > 1 || c.cluster_vgrossrates)
    s.by_double([](const pool *p) { return gross(p); }, c.cluster_ngrossrates, 0.0,
                c.cluster_vgrossrates, 5e-5);
  if (c.cluster_nremterms > 1 || (c.cluster_vremterms && c.cluster_nremterms > 0)) {
    // The break points are given from the longest term down.
    std::vector<double> breaks;
    if (c.cluster_vremterms)
      for (int32_t i = c.cluster_nremterms - 1; i >= 0; --i)
        breaks.push_back(c.cluster_vremterms[i]);
    s.by_int([](const pool *p) { return p->pi_remterm; }, c.cluster_nremterms, 0.0,
             breaks.empty() ? nullptr : breaks.data(), 0.05);
  }
  if (c.cluster_nwalas > 1)
    s.by_int([deal](const pool *p) { return cm_clamp_loan_age(deal, p); }, c.cluster_nwalas, 0.0,
             nullptr, 0.05);
  if (c.cluster_nnetrates > 1)
    s.by_double([](const pool *p) { return p->pi_wac; }, c.cluster_nnetrates, 0.0, nullptr, 5e-5);
  if (deal->clus.default_rate_bands ||
      (c.cluster_nnetrates < 2 && c.cluster_ngrossrates < 2 && span.wants_bands())) {
    deal->clus.default_rate_bands = 1;
    int32_t n = static_cast<int32_t>(std::size(kDefaultBands));
    s.by_double([](const pool *p) { return gross(p); }, n, 0.0, kDefaultBands, 5e-5);
  }
  if (c.cluster_nremterms == -1 && c.cluster_vremterms && c.cluster_vremterms[0] > 0) {
    s.by_int([](const pool *p) { return p->pi_remterm; }, 0, c.cluster_vremterms[0] - 0.1,
             nullptr, 0.05);
    s.by_int([](const pool *p) { return p->pi_remterm >= 2 ? 1 : 0; });
  }
}

void balloon_and_sign_keys(splitter &s) {
  static const std::vector<double> breaks = [] {
    std::vector<double> b{-10000.0, 0.0};
    for (int32_t m = 5; m <= 353; m += 12) b.push_back(m);
    return b;
  }();
  bool balloons = false;
  for (const cluster_item &it : s.items) balloons = balloons || it.pip->pi_balloon != 0;
  if (balloons)
    s.by_int([](const pool *p) { return p->pi_balloon ? p->pi_balloon - p->pi_wala : -10000; },
             static_cast<int32_t>(breaks.size()), 0.0, breaks.data(), 0.1);
  if (s.deal->coll.negative_factor)
    s.by_int([](const pool *p) { return p->pi_factor >= 0.0 ? 1 : 0; });
}

// The penalty formulas by their texts, then the schedules and the YM_FORMULA of running
// penalties; each key numbers its strings afresh.
void penalty_keys(splitter &s, const std::vector<pool *> &pools) {
  cmop deal = s.deal;
  cm_cluster_drop_expired_ym(deal, pools);
  for (int32_t which = 0; which < CM_YM_N_TEXT_FORMULAS; ++which) {
    if (!cm_cluster_ym_text_formula_occurs(pools, which)) continue;
    cluster_strid ids;
    s.by_int([deal, &ids, which](const pool *p) {
      return cm_cluster_strid(deal, ids, cm_cluster_ym_text_formula(p, which), 1);
    });
  }
  if (!cm_cluster_ym_some_running(pools) && deal->cluster->cluster_prepaypenalty == 0) return;
  cluster_strid schedules;
  s.by_int([deal, &schedules](const pool *p) { return ym_clusterid(deal, schedules, p); });
  // Without any YM_FORMULA every pool keys 0: the pass would part nothing.
  if (!cm_cluster_ym_some_formula(pools)) return;
  cluster_strid formulas;
  s.by_int([deal, &formulas](const pool *p) { return cm_cluster_ym_formula_key(deal, formulas, p); });
}

// The penalty schedules and the draw periods.
void penalty_and_draw_keys(splitter &s, const std::vector<pool *> &pools) {
  cmop deal = s.deal;
  if (cm_cluster_keys_penalties(deal)) penalty_keys(s, pools);
  if (cm_cluster_keys_draws(deal))
    s.by_int([deal](const pool *p) { return cm_cluster_draw_key(deal, p); });
}

// Takes the clusterable pools out of the deal's list, in order; the rest stay in it.
std::vector<pool *> take_clusterable(cmop deal, rate_span &span) {
  std::vector<pool *> taken;
  pool **link = &deal->run.pools;
  while (pool *p = *link) {
    if (!clusterable(deal, p)) {
      link = &p->pi_next;
      continue;
    }
    *link = p->pi_next;
    p->pi_next = nullptr;
    span.note(p);
    taken.push_back(p);
  }
  return taken;
}

} // namespace

int32_t cm_clamp_loan_age(const cmo *deal, const pool *pip) {
  int32_t limit = kDefaultAgeClamp;
  if (deal && deal->cmo_altercollatp && deal->cmo_altercollatp->altc_wala_avg_clamp)
    limit = deal->cmo_altercollatp->altc_wala_avg_clamp;
  return std::min(pip->pi_wala, limit);
}

void cm_cluster_pools(cmop deal) {
  deal->clus.v_picmop.clear();
  if (!deal->run.pools || !deal->cluster) return;
  int64_t n = 0;
  for (const pool *p = deal->run.pools; p; p = p->pi_next) ++n;
  if (n > INT_MAX) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CM_MSG_CLUSTER_OVERFLOW);
    return;
  }
  rate_span span;
  std::vector<pool *> pools = take_clusterable(deal, span);
  pool *side = deal->run.pools;
  deal->run.pools = nullptr;
  const bool swaps = std::any_of(pools.begin(), pools.end(), [](const pool *p) {
    return p->pi_category == CMO_POOL_CAT_SWAP;
  });
  std::string warning;
  pool **tail = &deal->run.pools;
  if (!pools.empty()) {
    splitter s(deal, pools);
    identity_keys(s, pools);
    if (!s.all_single()) arm_keys(s);
    if (!s.all_single()) amortisation_keys(s);
    if (!s.all_single()) loanval_and_servicing_keys(s, pools);
    if (!s.all_single()) {
      rate_and_term_keys(s, span);
      balloon_and_sign_keys(s);
    }
    if (!s.all_single()) penalty_and_draw_keys(s, pools);
    s.final_order();
    std::vector<int32_t> counters(static_cast<size_t>(deal->top_groupno) + 1, 0);
    for (const std::vector<pool *> &run : s.clusters())
      cm_build_pool_from_cluster(deal, run, tail, counters, warning);
  }
  *tail = side;
  if (swaps) cm_cluster_rearrange_swap_asset(deal, &deal->run.pools);
  if (!warning.empty()) cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", warning.c_str());
}
