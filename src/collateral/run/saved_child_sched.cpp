// The saved schedule of a re-securitised pool (see collateral/run/saved_child_sched.h).
#include "collateral/run/saved_child_sched.h"

#include <algorithm>
#include <cmath>

#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/child_updates.h"
#include "collateral/groups/pool_terms.h"
#include "deal/items/blocks.h"
#include "deal/items/pool_child_deal.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/teardown.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/features/bd_combinations.h"
#include "util/business_days.h"

namespace {

constexpr double kTinyBalance = 0.0005; // a balance below it is the child's rounding
constexpr double kCent = 0.01;          // an entry above it counts as paid
constexpr double kZeroBase = 0.0005;    // a factor below it gives no base

int32_t payments_per_year(const pool *pip) {
  return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_pmts_per_year : 12;
}

// The last index 1..count whose entry exceeds a cent; 0 when none.
int32_t last_paid(const std::vector<double> &v, int32_t count) {
  for (int32_t k = count; k >= 1; --k)
    if (v[k] > kCent) return k;
  return 0;
}

// The final principal in the pool's current terms when a run altered the original balances:
// the pool's factor over the factor the amounts refer to (cm_reremic_reference_factor).
double rescaled_last_principal(cmop deal, const pool *pip, cmop child, double last_principal) {
  if (!deal->coll.origbals_altered) return last_principal;
  const double base = cm_reremic_reference_factor(pip, child);
  return base >= kZeroBase ? last_principal * pip->pi_factor / base : last_principal;
}

// With shifted pool periods the pool pays on the child tranche's dates: it takes a copy of the
// business-day convention of the tranche's first block, when that block has one set.
void take_child_business_days(cmop deal, pool *pip, cmop child) {
  if (!child || !deal->run.pool_to_coll_shift) return;
  const blkp b = cmo_child_trname_to_first_blkp(deal, child, pip->pi_pooltype, 0);
  const businessday *rule = b ? b->blk_cur_busday : nullptr;
  if (!rule || rule->convention <= BD_NONE) return;
  cmpiserv *serv = cm_get_piserv(deal, pip);
  if (!serv) return;
  cmo_free_businessdayp(deal, &serv->cmpiserv_businessday);
  serv->cmpiserv_businessday = cm_cpymalloc_businessday(deal, rule);
}

// The months between payments of the block's stage in force at the date; its current stage is
// put back afterwards.
int32_t stage_months(cmop child, blkp b, int32_t date) {
  if (!b->blk_base_stage.stage_next) return b->blk_cur_freq;
  stagep saved = b->blk_cur_stage;
  cmo_set_current_stagep(child, b, date, 1);
  const int32_t m = cm_stage_interval(*b->blk_cur_stage);
  cm_restore_stagep(child, b, saved);
  return m;
}

} // namespace

double cm_reremic_reference_factor(const pool *pip, cmop child) {
  if (!child || child != cm_pi_parsed_child(pip)) return pip->pi_factor;
  const pi_internal *own = pip->pi_internalp;
  const pi_asset_info *info = own ? own->pint_asset_info : nullptr;
  if (!info || info->ai_ref_value == CMO_AI_REF_VALUE_UNSET) return pip->pi_factor;
  return info->ai_ref_value;
}

bool cm_saves_child_sched(cmop deal, const pool *pip) {
  return (cm_reremic_cfs_special(deal) & CMO_RCFS_SAVE_SCHEDULED) && !deal->parent &&
         !cm_is_pseudo_pool(pip);
}

void cm_init_saved_child_sched(cmop deal, pool *pip) {
  cmop child = cm_pi_parsed_child(pip);
  if (!child) return;
  const blkp b = cmo_child_trname_to_first_blkp(deal, child, pip->pi_pooltype, 0);
  if (!b) return;
  const int32_t m = stage_months(child, b, deal->curdate);
  if (m <= 1) return;
  // The child period the pool's term ends in.
  int32_t t = pip->pi_remterm + deal->clock.startper - 1 + cm_diff_curper_runtime(deal, child);
  const int32_t first = b->b_first_pay_per;
  while (t < first || (t - first) % m != 0) {
    ++t;
    ++pip->pi_remterm;
  }
}

void cm_start_saved_child_sched(cmop deal, pool *pip, int32_t room) {
  cmpiserv *serv = cm_get_piserv(deal, pip);
  if (!serv) return;
  cmo_saved_child_sched &sched = serv->serv_saved_sched;
  sched.count = sched.count2 = 0;
  sched.principal.assign(std::max(room, 1), 0.0);
  sched.interest.assign(std::max(room, 1), 0.0);
  cm_init_saved_child_sched(deal, pip);
}

void cm_add_saved_child_sched_1per(cmop, const pool *pip, cmo_saved_child_sched &sched,
                                   int32_t period, double principal, double interest) {
  const int32_t ppy = payments_per_year(pip);
  // C++ % truncates toward zero: a period past the remaining term shifts by zero or less.
  const int32_t shift = ppy > 0 && ppy != 12 ? (pip->pi_remterm - period) % (12 / ppy) : 0;
  const int32_t k = period + shift;
  if (k < 1) return;
  if (static_cast<int32_t>(sched.principal.size()) <= k) {
    sched.principal.resize(k + 1, 0.0);
    sched.interest.resize(k + 1, 0.0);
  }
  while (sched.count < k) {
    ++sched.count;
    sched.principal[sched.count] = 0.0;
    sched.count2 = sched.count;
    sched.interest[sched.count] = 0.0;
  }
  sched.principal[k] += principal;
  sched.interest[k] += interest;
}

int32_t cm_setup_saved_child_schedules(cmop deal, pool *pip, cmo_saved_child_sched &sched,
                                       cmop child, int32_t last, int32_t finish,
                                       double last_balance, double last_principal) {
  take_child_business_days(deal, pip, child);
  if (!finish) return sched.count;
  int32_t lp = last_paid(sched.principal, sched.count);
  const int32_t li = last_paid(sched.interest, sched.count2);
  if (last_balance > 0.0) {
    if (last_balance < kTinyBalance)
      cm_add_saved_child_sched_1per(deal, pip, sched, last, last_balance, 0.0);
  } else {
    if (lp == 0 && last_principal > 0.0) lp = last;
    last_principal = rescaled_last_principal(deal, pip, child, last_principal);
    // An index past the schedule's end holds nothing yet.
    const double at = lp <= sched.count ? sched.principal[lp] : 0.0;
    if (lp >= 1 && lp >= last && at < last_principal)
      cm_add_saved_child_sched_1per(deal, pip, sched, last, last_principal - at, 0.0);
  }
  if (lp >= 1 && lp < li) {
    sched.principal[lp] -= kCent;
    sched.principal[li] += kCent;
  }
  return sched.count;
}

int32_t cm_save_child_sched_run(cmop deal, pool *pip, cmop child, const double *balance,
                                const double *interest, const double *principal, int32_t n) {
  const int32_t months = 12 / std::max(payments_per_year(pip), 1);
  cm_start_saved_child_sched(deal, pip, n + std::max(5, months + 1));
  cmpiserv *serv = pip->pi_cmpiservp;
  if (!serv) return n;
  cmo_saved_child_sched &sched = serv->serv_saved_sched;
  for (int32_t p = 1; p <= n; ++p)
    cm_add_saved_child_sched_1per(deal, pip, sched, p, balance[p - 1] - balance[p], interest[p]);
  const int32_t last = std::max(n, 0);
  return cm_setup_saved_child_schedules(deal, pip, sched, child, n, 1, balance[last],
                                        principal[last]);
}

void cm_set_mbs_to_use_saved_scheduled(cmop deal, pool *pip, mb *mbp) {
  const cmo_saved_child_sched &sched = pip->pi_cmpiservp->serv_saved_sched;
  mb_head &h = mbp->hd;
  h.mb_amort_type = CMO_MB_AMORT_SAVED_SCHEDULE;
  h.mb_saved_sched_n = static_cast<int16_t>(sched.count);
  h.mb_saved_vprincipal = sched.principal.data();
  h.mb_saved_sched_n2 = static_cast<int16_t>(sched.count2);
  h.mb_saved_vinterest = sched.interest.data();
  h.mb_use_saved_sched = 1;
  h.mb_serv_rate = 0.0;
  h.mb_arm_first_reset = 0;
  if (pip->pi_int_pct > 0.0) h.mb_int_pct = 100.0;
  if (pip->pi_pct > 0.0) h.mb_prin_pct = 100.0;
  h.mb_age = static_cast<int16_t>(h.mb_orig_term - sched.count);
  // The saved amounts sit in the pool's payment months, whose last is the saved count: the first
  // output (the count's place in the payment cycle) is the months to the first payment, the
  // second the months accrued since the last one.
  if (h.mb_pay_freq != 12) {
    int16_t since = 0, to_pay = 0;
    h.mb_pay_freq = static_cast<int16_t>(cmo_pi_to_freq(deal, pip, sched.count, &to_pay, &since));
    h.mb_months_since_pay = since;
    h.mb_months_to_pay = to_pay;
  }
}
