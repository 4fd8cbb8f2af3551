// Prepayment curves for the loan calculator, the installing of the per-period loan callback,
// and small loan and deal queries of the collateral conversion.
#include "deal/runstate/prepay_curves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "api/ocmo_dates.h"
#include "api/ocmo_queries.h"
#include "deal/runstate/assumption_copies.h"
#include "deal/runstate/assumptions.h"
#include "deal/record/deal_alloc.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/items/group_record.h"
#include "collateral/calculator/loan_callback.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/threads/assumption_holder.h"
#include "deal/threads/thread_access.h"
#include "util/calendar.h"

namespace {

constexpr const char *kHpcMsg = "HPC can only be used on Reverse Mortgage deals";
constexpr const char *kHdcMsg = "HDC can only be used on Reverse Mortgage deals";
constexpr const char *kHdcDrawMsg = "HDC can only be used as unit for Draw forecast";
constexpr const char *kFnmpsMsg =
    "Internal error CMO_PPC_TO_MBPPC: Incorrect usage of FNMPS prepayment type in conv2pmt mode";
constexpr int32_t kWholeLoanCategory = 2; // WL in the deal category list

// The two kinds in wl_only count only for a whole-loan deal; in other deals the loop passes over
// them, and a later kind can still give true.
bool any_cfadj(cmop deal, const cfassum *cfa) {
  for (int32_t i = 0; i < CMO_N_CFADJ; ++i) {
    if (cfa->cfa_v_cfadj[i].cfadj_nfrac <= 0) continue;
    const bool wl_only = i == OCMOCFADJ_ADDL_LOSS || i == OCMOCFADJ_ADDL_FORB;
    if (!wl_only || deal->run.deal_category == kWholeLoanCategory) return true;
  }
  return false;
}

// The callback conditions of the pool and the deal, in their order.
bool needs_callback(cmop deal, const pool *pip) {
  const cfassum *cfa = cm_active_cfassump(deal);
  const cfassum none{};
  // With no assumptions set, a value-initialised record stands in, so the tests below need no null
  // check and the pool's and deal's own conditions still decide.
  if (!cfa) cfa = &none;
  const cmo_run_fields &r = deal->run;
  const bool wl = r.deal_category == kWholeLoanCategory;
  const pi_arm *arm = pip->pi_armp;
  // One condition is enough. Each optional pool record is tested for null before its fields are
  // read, so keep that order inside every term.
  return r.loanlevel_sym_flags != 0 ||
         r.pool_to_coll_shift ||
         (pip->pi_cmpiservp && (pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_INFO)) ||
         cfa->cfa_apply_contracted_balloon_extensions != 0 ||
         cfa->cfa_vballoon_extensions[0].balloonext_nmonths > 0 ||
         r.balloonext.balloonext_nmonths > 0 ||
         (r.matured_balloon && r.balloonext.balloonext_matured_nmonths > 0) ||
         cfa->cfa_non_performing_n_flags > 0 ||
         (pip->pi_loanattrp && pip->pi_loanattrp->la_draw_term > 0) ||
         r.has_prepay_script || r.govern_loancf_fcn || r.uses_noi_dscr ||
         (arm && (arm->arm_stepup || (arm->piarm_next && arm->piarm_next->piarm_stage_start > 0))) ||
         (pip->pi_internalp && pip->pi_internalp->pint_stages) ||
         (pip->pi_loanattrp && pip->pi_loanattrp->la_firstn_accrual_days > 0.0) ||
         (wl && ((r.cfa_vdelinq_rates && r.cfa_n_delinq_rates > 0) ||
                 cfa->cfa_int_reduce_nrate != 0 || cfa->cfa_cash_reduce_nfrac != 0)) ||
         (r.payaction_flags & 3) || r.sell_collat_flag ||
         deal->clock.terminate_bal_flag ||
         (cfa->cfa_spserv_collect_nfrac > 0 &&
          (r.special_servfee || (pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_special_servfee))) ||
         pip->pi_category == CMO_POOL_CAT_REVENUE ||
         any_cfadj(deal, cfa);
}

// Makes the record when the caller has none. A record passed in must have had its name and ramp
// released already, because the conversion overwrites both pointers.
mbppc *fill(cmop deal, const ppc *curve, mbppc *copy) {
  if (!copy) copy = cmo_alloc_record<mbppc>(deal);
  cm_ppcp_to_mbppcp(deal, curve, copy);
  return copy;
}

} // namespace

// A copy held by the thread takes precedence; without one the deal's unbound assumptions apply.
// The result can be null, and callers here test for it.
cfassum *cm_active_cfassump(cmop deal) {
  if (cm_thread_threads_active(deal)) {
    if (const cmoth_cfassum_holder *h = cm_thread_get_cmoth_cfassump(deal))
      if (h->copy) return h->copy;
  }
  return cm_unbound_cfassump(deal);
}

cfassum *cm_unbound_cfassump(cmop deal) {
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  if (!top->run.deal_determined_assumptions) return top->run.ocmo_cfassump;
  // The top deal has one slot for adjusted assumptions, valid only for the deal in adjusted_for;
  // any other deal has its set made by the update call below.
  if (top->run.adjusted_cfassump && top->run.adjusted_for == deal) return top->run.adjusted_cfassump;
  cfassum *copy = cm_update_cmo_ocmo_cfassump(deal);
  return copy ? copy : top->run.ocmo_cfassump;
}

int8_t cm_deal_has_debug_rules(cmop deal) { return static_cast<int8_t>(deal->run.has_debug_rules); }

char **cm_update_rules(cmop deal) { return deal->run.update_rules; }

int32_t cm_get_makecdu_cdu_date(cmop deal) {
  if (!deal->run.makecdu_mode) return 0;
  const symvar *sv = cm_symvar_entry(deal, cm_symvar_lookup(deal, "#_MAKECDU_YYYYMM"));
  if (!sv || sv->sv_state != CMO_SYMVAR_LIVE) return 0;
  const double yyyymm = std::trunc(sv->sv_value);
  // The fraction is dropped and day 1 appended: 202403.7 becomes 202403, then 20240301. Values
  // below 1 get no day, so 0 stays 0.
  const double date = yyyymm >= 1.0 ? yyyymm * 100.0 + 1.0 : yyyymm;
  // A value whose date a 32-bit yyyymmdd cannot hold (or no number at all) names no date.
  if (!(date >= INT32_MIN && date <= INT32_MAX)) return 0;
  return static_cast<int32_t>(date);
}

// Looks in the group first and then in group 0. A draw request for group 3 tries the draw curves
// of 3 and 0, then the ordinary curves of 3 and 0, and gives null when all four are missing.
ppc *cm_find_deal_ppcp(cmop deal, int32_t groupno, int draw) {
  group *const *v = deal->v_groups;
  // A number out of range and an empty slot are treated alike: both are reported as a group error.
  group *g = groupno >= 0 && groupno <= deal->top_groupno && v ? v[groupno] : nullptr;
  if (!g) {
    cm_group_errdieno(deal, groupno);
    return nullptr;
  }
  if (ppc *c = draw ? g->run.gp_draw_ppcp : g->run.gp_ppcp) return c;
  if (groupno != 0 && v[0])
    if (ppc *c = draw ? v[0]->run.gp_draw_ppcp : v[0]->run.gp_ppcp) return c;
  // The repeated call passes draw 0, so it cannot recurse again.
  return draw ? cm_find_deal_ppcp(deal, groupno, 0) : nullptr;
}

namespace {

// The first pool of the top deal that a child deal's pool supports: the top deal's pool-support
// query over the pools of the pool's own groups first, over all pools when that finds none.
// NULL when it supports none, and for a tree put together without a public handle on its top
// deal, which has no query to ask (a parsed tree always has one).
pool *first_parent_pool(cmop top, pool *pip) {
  if (!top->ocmop) return nullptr;
  for (int32_t all_pools : {0, 1}) {
    pool **list = ocmo_parent_pips_supported_by_child_pip(top->ocmop, pip, all_pools);
    if (list && *list) return *list;
  }
  return nullptr;
}

} // namespace

// A child deal's pool takes the curve of the group, in the top deal, of the first top-deal pool
// it supports, unless the assumptions ask for the pool's own curve (cfa_ppc_curve_use 1); a pool
// that supports none, and every pool of the top deal, takes its own group's.
ppc *cm_find_ppcp(cmop deal, pool *pip, int draw) {
  const cfassum *cfa = cm_active_cfassump(deal);
  // Missing assumptions count as not asking for the own curve, so the child's pool still follows
  // the top deal.
  if (deal->parent && (!cfa || cfa->cfa_ppc_curve_use != 1)) {
    const cmop top = cm_thread_get_matriarch_cmop(deal);
    if (pool *parent = first_parent_pool(top, pip))
      return cm_find_deal_ppcp(top, parent->pi_groupno, draw);
  }
  return cm_find_deal_ppcp(deal, pip->pi_groupno, draw);
}

// A ramp shorter than two periods ahead is taken as its last two entries.
void cm_ppcp_to_mbppcp(cmop deal, const ppc *curve, mbppc *copy) {
  copy->mbppc_name = orvexsys_cpymalloc(curve->ppc_name, &deal->ctx);
  copy->mbppc_speed_type = static_cast<int8_t>(curve->ppc_speed_type);
  copy->mbppc_ignore_age = static_cast<int8_t>(curve->ppc_ignore_age);
  copy->mbppc_max = curve->ppc_max;
  // A curve that ignores age is read from the run's start period: with startper 13 and a rise of
  // 30 periods, 12 are skipped and 18 remain.
  int32_t skip = curve->ppc_ignore_age ? deal->clock.startper - 1 : 0;
  copy->mbppc_periods = curve->ppc_rise_pers - skip;
  copy->mbppc_ramp = nullptr;
  if (curve->ppc_ramp) {
    if (copy->mbppc_periods < 2) {
      copy->mbppc_periods = 2;
      // Steps back so that two entries are left: a rise of 30 with startper 31 leaves none, so
      // skip becomes 28 and the last two are copied.
      skip = std::max(curve->ppc_rise_pers - 2, 0);
    }
    // A rise of one period has a single entry to copy although the ramp gets two; this count keeps
    // the copy below from reading past the source.
    const int32_t avail = std::max(curve->ppc_rise_pers - skip, 1);
    copy->mbppc_ramp = cmo_alloc_vector<double>(deal, copy->mbppc_periods);
    std::memcpy(copy->mbppc_ramp, curve->ppc_ramp + skip,
                static_cast<size_t>(std::min(avail, copy->mbppc_periods)) * 8);
    // Fills the second entry before the next line reads it.
    if (avail < 2) copy->mbppc_ramp[1] = copy->mbppc_ramp[0];
    // The first period takes the second one's value: 1, 2, 3 becomes 2, 2, 3.
    copy->mbppc_ramp[0] = copy->mbppc_ramp[1];
    copy->mbppc_start = curve->ppc_start;
    copy->mbppc_end = curve->ppc_end;
    copy->mbppc_step = curve->ppc_step;
  } else if (copy->mbppc_periods >= 1) {
    // A straight-line curve has no entries to skip, so its start is moved up instead: start 0.2,
    // step 0.2 and skip 12 give 2.6. The end stays the same.
    copy->mbppc_start = curve->ppc_start + skip * curve->ppc_step;
    copy->mbppc_end = curve->ppc_end;
    copy->mbppc_step = curve->ppc_step;
  } else {
    // The rise is already over at the start period, so the curve is one flat period at its end
    // value.
    copy->mbppc_periods = 1;
    copy->mbppc_start = copy->mbppc_end = curve->ppc_end;
    copy->mbppc_step = 0.0;
  }
}

// Turns the pool's speed type into a curve record for the calculator. speed_type is changed in
// place: its draw bit is always cleared, and the FNMPS case also replaces the type and the speed.
// The caller must go on with the returned pointer instead of the one it passed, since some cases
// free the record and return null.
mbppc *cmo_ppc_to_mbppc(cmop deal, pool *pip, mbppc *copy, uint8_t *speed_type, double *speed,
                        const fnmps_speed *fnmps) {
  // The old name and ramp go first, as the cases below overwrite the record; the record itself is
  // reused.
  if (copy) cm_mbppc_free_parts(deal, copy);
  const bool draw = (*speed_type & CMO_SPEED_DRAW_BIT) != 0;
  *speed_type = static_cast<uint8_t>(*speed_type & ~CMO_SPEED_DRAW_BIT);
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  switch (*speed_type) {
  case CMO_SPEED_PPC_ALIAS:
  case CMO_PRP_PPC: {
    const ppc *curve = cm_find_ppcp(deal, pip, draw);
    if (curve) return fill(deal, curve, copy);
    // This clears only the local parameter, so the null return is what tells the caller that its
    // record is gone.
    cm_mbppc_free(deal, &copy);
    return nullptr;
  }
  case CMO_PRP_HPC:
    // The curve is looked up on the top deal, so a child deal's pool uses the same one.
    if (!top->run.hpc_ppcp) cm_errdie(deal, 0, nullptr, kHpcMsg, "", "");
    return top->run.hpc_ppcp ? fill(deal, top->run.hpc_ppcp, copy) : copy;
  case CMO_PRP_HDC:
    if (!top->run.hdc_ppcp) cm_errdie(deal, 0, nullptr, kHdcMsg, "", "");
    if (!draw) cm_errdie(deal, 0, nullptr, kHdcDrawMsg, "", "");
    return top->run.hdc_ppcp ? fill(deal, top->run.hdc_ppcp, copy) : copy;
  case CMO_SPEED_FNMPS: {
    if (!fnmps) {
      cm_errdie(deal, 0, nullptr, kFnmpsMsg, "", "");
      return copy;
    }
    *speed_type = CMO_SPEED_PPC_ALIAS;
    *speed = fnmps->fs_speed;
    if (!copy) copy = cmo_alloc_record<mbppc>(deal);
    const int32_t periods = static_cast<int32_t>(fnmps->fs_nper);
    *copy = mbppc{};
    // The record was just reset, which also drops the pointers released at the top. No ramp is
    // set; the curve is described by start, end and step alone.
    copy->mbppc_periods = periods;
    copy->mbppc_start = fnmps->fs_start;
    copy->mbppc_end = fnmps->fs_end;
    // The rise has one step fewer than periods: 0.2 to 6.0 over 30 periods gives 5.8 / 29 = 0.2.
    // Below two periods the whole difference is used, which avoids dividing by zero.
    copy->mbppc_step = periods >= 2 ? (fnmps->fs_end - fnmps->fs_start) / (periods - 1)
                                    : fnmps->fs_end - fnmps->fs_start;
    copy->mbppc_speed_type = 2;
    return copy;
  }
  default:
    // The remaining speed types use no curve, so a record left from an earlier type is freed.
    cm_mbppc_free(deal, &copy);
    return nullptr;
  }
}

void cm_mbppc_free_parts(cmop deal, mbppc *copy) {
  if (!copy) return;
  cmo_release(deal, copy->mbppc_name);
  cmo_release(deal, copy->mbppc_ramp);
}

void cm_mbppc_free(cmop deal, mbppc **slot) {
  if (!slot || !*slot) return;
  cm_mbppc_free_parts(deal, *slot);
  cmo_release(deal, *slot);
}

void cm_check_to_setup_mb_user_1per_fcn(cmop deal, pool *pip, mb *block, int32_t *needed) {
  // The flag is only ever raised here, so a caller that passes 1 gets the callback whatever the
  // pool holds, and a caller that reuses the variable keeps it for later pools.
  if (!*needed && needs_callback(deal, pip)) *needed = 1;
  block->hd.mb_user_cmop = deal;
  if (*needed) {
    block->hd.mb_user_1per_fcn = cm_mb_user_1per_fcn;
    block->hd.mb_user_pip = pip;
  } else {
    // Cleared explicitly so that a block used before does not keep an earlier pool's callback.
    block->hd.mb_user_1per_fcn = nullptr;
    block->hd.mb_user_pip = nullptr;
  }
}

int cm_can_negam(cmop, double cap_a, double cap_b, double cap_c, int32_t pay_lead,
                 int32_t rate_lead, int32_t pay_period, int32_t rate_period, double limit_l,
                 double limit_m) {
  // Tests run from the plainest to the timing ones: a positive cap or a limit off 100 settles the
  // answer before the periods are compared.
  if (cap_a > 0 || cap_b > 0 || cap_c > 0) return 1;
  // Written as a negated comparison so that a limit that is not a number also answers 1.
  if (!(std::fabs(limit_l - 100.0) <= 1e-8)) return 1;
  if (limit_m > 100.0 + 1e-8) return 1;
  // Divides by pay_period, so each use first checks that it is positive.
  auto not_multiple = [pay_period](int32_t months) { return months % pay_period != 0; };
  // With equal leads, the answer is 1 when a rate change can fall between payment changes: rate
  // period 6 with pay period 12 gives 1, while 12 with 6 gives 0.
  if (pay_lead == rate_lead) return pay_period > 0 && not_multiple(rate_period) ? 1 : 0;
  if (pay_lead > rate_lead) return 1;
  // The gap between the leads must also be a whole number of pay periods: leads 1 and 13 with both
  // periods 12 give 0, leads 1 and 7 give 1.
  return pay_period > 0 && (not_multiple(rate_lead - pay_lead) || not_multiple(rate_period)) ? 1 : 0;
}

// More payments a year than months (26, 52) make every month a payment month: the months
// between payments are at least 1.
int32_t cmo_pi_to_freq(cmop deal, pool *pip, int32_t period, int16_t *cycle_pos,
                       int16_t *months_to_pay) {
  *cycle_pos = 0;
  *months_to_pay = 0;
  const cmpiserv *stage = cmo_current_pi_stage_cmpiservp(deal, pip, pip->pi_loan_age);
  // Without a usable payment frequency the pool counts as monthly, and both outputs stay 0.
  if (!stage || stage->cmpiserv_pmts_per_year < 1) return 12;
  const int32_t f = stage->cmpiserv_pmts_per_year;
  const int32_t m = std::max(12 / f, 1);
  // Positions run from 1 to m, not from 0: with 4 payments a year m is 3, period 7 is position 1
  // and period 6 is position 3.
  const int32_t cyc = period % m;
  *cycle_pos = static_cast<int16_t>(cyc == 0 ? m : cyc);
  // Counts the current month too: position 1 of 3 gives 3 and position 3 gives 1, capped at the
  // start period. It stays 0 when first_collat_accrual is 1.
  if (deal->run.first_collat_accrual != 1)
    *months_to_pay = static_cast<int16_t>(std::min(m - *cycle_pos + 1, deal->clock.startper));
  return f;
}

// Puts n - 1 entries ahead of the schedule, so that its old first entry becomes the n-th: n 4
// turns 12 entries into 15.
void cm_sap_add_zero_head(cmop deal, sched_amort *sap, int32_t n) {
  if (n < 2) return;
  const int32_t add = n - 1;
  const int32_t count = sap->sa_n + add;
  auto *amounts = cmo_alloc_vector<double>(deal, count);
  auto *dates = cmo_alloc_vector<int32_t>(deal, count);
  std::memcpy(amounts + add, sap->sa_amounts, static_cast<size_t>(sap->sa_n) * 8);
  std::memcpy(dates + add, sap->sa_dates, static_cast<size_t>(sap->sa_n) * 4);
  // Counts months back from the old first date, so it must run before the old dates are released.
  // Only dates are written for the new head; its amounts stay as the allocation delivered them.
  for (int32_t i = 0; i < add; ++i) dates[i] = ocmo_YyyyMmDd_addmo(sap->sa_dates[0], i - add);
  cmo_release(deal, sap->sa_amounts);
  cmo_release(deal, sap->sa_dates);
  sap->sa_amounts = amounts;
  sap->sa_dates = dates;
  sap->sa_n = count;
}

void cm_mb_amort_sched_from_sap(cmop deal, mb *block, sched_amort *sap, int32_t shift) {
  // k is the period number of the schedule's first entry. A late start is padded so that the
  // entries begin at period 1.
  int32_t k = modiff_yyyymmdd(sap->sa_dates[0], deal->clock.issue_cdu_date) + shift;
  if (k > 1) {
    cm_sap_add_zero_head(deal, sap, k);
    k = 1;
  }
  block->hd.mb_amort_lastidx = static_cast<int16_t>(sap->sa_n + k - 1);
  // Shifted so that the block can index by period: element k is the first amount. With k -2 and 12
  // entries the last index is 9 and period 1 reads the fourth amount. The block borrows the
  // schedule's array, so padding has to come first, and the array must outlive this use.
  block->hd.mb_amort_vamounts = sap->sa_amounts - k;
}
