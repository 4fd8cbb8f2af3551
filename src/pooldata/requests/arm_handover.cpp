// The hand-over of the connection's ARM entries to the ARM steps of the deal's pool record.
#include <cstring>

#include "api/ocmo.h"
#include "deal/items/pools.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/requests/pool_requests.h"

namespace {

// A margin that the agency did not report.
constexpr double kMarginNotGiven = 8888888.0;
// Below this a maximum negative amortisation means none.
constexpr double kMinMaxNegam = 100.0;
// Rounding rule targets: the index, and the gross coupon.
constexpr uint8_t kRoundIndex = 1;
constexpr uint8_t kRoundCoupon = 3;
// The step's rounding follows its rules (as the ROUNDING keyword leaves it).
constexpr int32_t kRoundingRules = 4;
constexpr int32_t kAgencyFnma = 1;

// A new step: zero-filled but for the defaults every pool ARM step starts with.
pi_arm *new_step(cmop deal) {
  pi_arm *a = cmo_alloc_record<pi_arm>(deal);
  if (!a) return nullptr;
  a->piarm_reset_floor = -1.0;
  a->piarm_index_kind = 'c';
  a->piarm_minpmt_pct = 100.0;
  return a;
}

void copy_values(const mpl_arm_entry &e, pi_arm *a) {
  a->piarm_margin = e.MARGIN;
  a->piarm_index_mult = e.MULTIPLIER;
  a->piarm_ntill_intreset = e.MONTHTORESET;
  a->piarm_intreset_freq = e.RESETPER;
  a->piarm_ntill_pmtreset = e.MONTHTOPAYMRESET;
  a->piarm_pmtreset_freq = e.PAYMRESETPER;
  a->piarm_life_cap = e.LIFECAP;
  a->piarm_reset_cap = e.RESETCAP;
  a->piarm_life_floor = e.LIFEFLR;
  a->piarm_negam = e.arm_negam_flag;
  a->piarm_max_negam = a->piarm_negam == 0 || e.MAXNEGAM < kMinMaxNegam ? 0.0 : e.MAXNEGAM;
  a->piarm_negam_limit_action = e.NEGAM_LIMIT_ACTION;
  a->piarm_pmt_cap = e.PAYMRESETCAP;
  a->piarm_teaser = static_cast<uint8_t>(e.INTEASER);
  a->piarm_convertible = static_cast<uint8_t>(e.CONVERTABLE);
  a->piarm_lookback = e.LOOKBACK;
  a->piarm_round_rate = e.ROUNDINGMETH;
  a->piarm_next_rate = e.NEXTWAC;
  a->piarm_orig_rate = e.ARMORIGRATE;
  a->piarm_subpool_frac = e.arm_sub_pct / 100.0;
  a->piarm_subpool_wac = e.arm_netcpn;
  a->piarm_subpool_servfee = e.arm_serv;
  a->piarm_index_val1 = e.INDEXVAL;
  a->piarm_init_percap = e.INITRESETCAP;
  a->piarm_init_resetper = e.INITRESETPER;
  a->piarm_recast = e.RECASTPER;
  a->piarm_init_recast = e.INITRECASTPER;
}

// The entry's step-up schedule replaces the step's: months and rates only.
void take_stepup(cmop deal, const mpl_arm_stepup &up, pi_arm *a) {
  cmo_release(deal, a->arm_step_months);
  cmo_release(deal, a->arm_step_coupons);
  cmo_release(deal, a->arm_step_servs);
  a->arm_step_months = cmo_alloc_vector<int32_t>(deal, up.n);
  a->arm_step_coupons = cmo_alloc_vector<double>(deal, up.n);
  if (up.n > 0 && (!a->arm_step_months || !a->arm_step_coupons)) return;
  for (int32_t i = 0; i < up.n; ++i) {
    a->arm_step_months[i] = up.months ? up.months[i] : 0;
    a->arm_step_coupons[i] = up.rates ? up.rates[i] : 0.0;
  }
  a->arm_stepup = 1;
  a->arm_nsteps = up.n;
}

// The step's rounding rule of the target, appended when it has none.
void set_rounding(cmop deal, pi_arm *a, uint8_t target, double unit, uint8_t method) {
  pi_arm_rounding **slot = &a->piarm_rounding;
  while (*slot && (*slot)->rnd_target != target) slot = &(*slot)->rnd_next;
  if (!*slot) {
    *slot = cmo_alloc_record<pi_arm_rounding>(deal);
    if (!*slot) return;
    (*slot)->rnd_target = target;
  }
  (*slot)->rnd_precision = unit;
  (*slot)->rnd_method = method;
  a->piarm_rounding_kind = kRoundingRules;
}

// Gross rates lose the servicing rate; net original rates of agencies other than FNMA gain it.
void gross_and_net(const mpl *m, const mpl_arm_entry &e, const pool *pip, pi_arm *a) {
  const double serv = m->mpl_curserv;
  if (e.GROSSUSED) {
    if (a->piarm_margin != kMarginNotGiven) a->piarm_margin -= serv;
    for (double *v : {&a->piarm_life_cap, &a->piarm_life_floor, &a->piarm_next_rate})
      if (*v > 0.0) *v -= serv;
  } else if (pip->pi_agency != kAgencyFnma && a->piarm_orig_rate > 0.0) {
    a->piarm_orig_rate += serv;
  }
}

void fill_step(cmop deal, mpl *m, mpl_arm_entry &e, pool *pip, pi_arm *a) {
  if (e.arm_stage_month) a->piarm_stage_start = e.arm_stage_month;
  else if (e.arm_first_reset_month)
    a->piarm_stage_start = e.arm_first_reset_month - m->mpl_issue_month;
  a->piarm_index_code = m->mpl_index_override >= 0 ? m->mpl_index_override : e.arm_index_code;
  if (e.arm_index_subname) {
    std::strncpy(a->piarm_index_name, e.arm_index_subname, sizeof a->piarm_index_name - 1);
    a->piarm_index_name[sizeof a->piarm_index_name - 1] = '\0';
  }
  if (e.arm_nextstage_margin_formula) {
    // The formula changes owner: the step's servicing record keeps it.
    cm_malloc_arm_piservp(deal, a);
    if (a->piarm_cmpiservp) {
      a->piarm_cmpiservp->cmpiserv_expr_margin = e.arm_nextstage_margin_formula;
      e.arm_nextstage_margin_formula = nullptr;
    }
  }
  copy_values(e, a);
  if (e.arm_stepup) take_stepup(deal, *e.arm_stepup, a);
  if (e.ROUND_WAC_UNIT != 0.0)
    set_rounding(deal, a, kRoundCoupon, e.ROUND_WAC_UNIT, e.ROUND_WAC_METHOD);
  if (e.ROUND_INDEX_UNIT != 0.0)
    set_rounding(deal, a, kRoundIndex, e.ROUND_INDEX_UNIT, e.ROUND_INDEX_METHOD);
  if (e.RESETFLR > 0.0) a->piarm_reset_floor = e.RESETFLR;
  if (a->piarm_reset_floor < 0.0) a->piarm_reset_floor = a->piarm_reset_cap;
  gross_and_net(m, e, pip, a);
}

} // namespace

void pool_mplarm_to_piarm(mpl *m, pool *pip) {
  if (!m->mpl_armp) return;
  // The steps belong to the allocation context of the pool's deal, reached through its handle.
  const OCMO *h = pip->pi_ocmop;
  cmop deal = h ? h->ocmo_cmop : nullptr;
  if (!deal) mpl_not_supported("Handing ARM entries to a pool record without its deal handle");
  pi_arm **slot = &pip->pi_armp;
  for (mpl_arm_entry *e = m->mpl_armp; e; e = e->next) {
    if (!*slot) *slot = new_step(deal);
    if (!*slot) return;
    fill_step(deal, m, *e, pip, *slot);
    slot = &(*slot)->piarm_next;
  }
}
