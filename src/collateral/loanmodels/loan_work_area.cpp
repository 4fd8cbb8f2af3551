// The loan work area's rate changes: coupon-limit nodes from the scenario's rate modifications,
// the walk that applies them, the recast after a modification and the benefit-program rate
// reduction (see loan_work_area.h for the work-area fields they keep).
#include "collateral/loanmodels/loan_work_area.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/payments.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/items/loan_data.h"
#include "deal/items/loan_data_values.h"
#include "deal/items/benefit_programs.h"
#include "deal/items/student_loan.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "parser/collateral/level_payments.h"
#include "symbols/functions/stdvar_eval.h"

namespace {

constexpr double kNodeOff = -999.0;    // a node that does not act this period
constexpr double kNodeRestore = -998.0; // a node that puts the coupon back to its base
constexpr int32_t kApplyAll = 255;
constexpr double kNoTerm = 9999.0;     // the term of a payment that amortises nothing
constexpr double kReductionTolerance = 1e-8;

// The period value of a rate-modification vector: past its covered periods the last entry
// holds, before its first the first.
double ratemod_value(const cfaratemod_rec &rm, int32_t per) {
  return cm_loan_cb_period_value(rm.cfaratemod_vrate, rm.cfaratemod_nrate,
                                 CM_LOAN_CB_ASSUM_OFFSET, per);
}

bool applies_to(cmop deal, const pool *pip, wad *m, const cfaratemod_rec &rm) {
  if (rm.cfaratemod_nrate < 1 || rm.cfaratemod_applyto == 0) return false;
  if (rm.cfaratemod_applyto == kApplyAll) return true;
  if (m->wad_ratemod_applyto == 0) m->wad_ratemod_applyto = cm_pool_ratemod_applyto(deal, pip);
  return (rm.cfaratemod_applyto & m->wad_ratemod_applyto) != 0;
}

// The coupon one node makes of its base; `acted` tells whether its operation changed anything.
double node_coupon(const wad_ratemod &node, double base, double coupon, bool &acted) {
  const double v = node.rate;
  acted = true;
  switch (node.method) {
  case 0: { // reduce by: never below 0; a coupon already at or below 0 is not reduced further
    double r = v;
    if (v > base) r = base <= 0 ? 0.0 : coupon;
    if (r == 0) acted = false;
    return base - r;
  }
  case 1: { // reduce by a fraction, at most all of it
    const double r = std::min(v, 1.0);
    if (r == 0) acted = false;
    return base * (1.0 - r);
  }
  case 2: return std::max(v, 0.0);
  case 3: // cap
    if (v < base) return v;
    acted = false;
    return base;
  default:
    acted = false;
    return base;
  }
}

// Takes what is due and not yet taken of the benefit-program reduction off the coupon, never
// below 0; a negative difference gives back what no longer qualifies.
void take_bp_reduction(mb_work_fixed &f, wad &m) {
  if (std::fabs(m.wad_strip_rate - m.wad_strip_taken) <= kReductionTolerance) return;
  const double d = std::min(m.wad_strip_rate - m.wad_strip_taken, f.w_gross_rate);
  f.w_gross_rate -= d;
  m.wad_strip_taken += d;
}

} // namespace

int32_t cm_pool_ratemod_applyto(cmop deal, const pool *pip) {
  const cmo_loandata_item *item = cmo_find_pi_loandatap(deal, pip, -1, "MOD_TERMS_UNKNOWN_RATE");
  return item && item->ld.ld_strval && std::strcmp(item->ld.ld_strval, "Y") == 0 ? 1 : 2;
}

wad_ratemod *cm_setup_wad_ratemod(cmop deal, const pool *pip, wad *m, wad_ratemod *prev,
                                  int32_t per, const cfaratemod_rec *rm) {
  wad_ratemod **slot = prev ? &prev->next : &m->wad_ratemod_list;
  wad_ratemod *node = *slot;
  if (!rm) {
    if (node) {
      node->rate = kNodeOff;
      node->method = WAD_RATEMOD_END;
    }
    return nullptr;
  }
  // Nodes stay linked for later periods; the chain grows only when it must.
  if (!node) *slot = node = cmo_alloc_record<wad_ratemod>(deal);
  node->method = static_cast<uint8_t>(rm->cfaratemod_method);
  node->basis = static_cast<uint8_t>(rm->cfaratemod_ratebasis);
  node->rate = kNodeOff;
  if (node->next) node->next->method = WAD_RATEMOD_END;
  if (applies_to(deal, pip, m, *rm)) node->rate = ratemod_value(*rm, per);
  return node;
}

void cm_apply_coupon_limits(mb_work *w) {
  wad &m = *w->w_wadp;
  double &coupon = w->fx.w_gross_rate;
  bool first_restore = false, last_restore = false;
  for (const wad_ratemod *n = m.wad_ratemod_list; n && n->method != WAD_RATEMOD_END; n = n->next) {
    if (n->rate == kNodeOff) continue;
    const bool restore = n->rate == kNodeRestore;
    // The first restore is judged on the flags as the node found them.
    const uint8_t flags_before = m.wad_ratemod_flags;
    double base;
    if (n->basis == 0) {
      base = restore ? m.wad_alt_rate1 : coupon;
    } else if (n->basis == 1) {
      base = m.wad_alt_rate2;
      m.wad_ratemod_flags |= CM_LIMIT_ACTED | (restore ? CM_LIMIT_LAST_RESTORE : 0);
      last_restore = false;
    } else {
      continue;
    }
    double next = base;
    if (restore) {
      if (flags_before == 0) first_restore = true;
      m.wad_ratemod_flags |= CM_LIMIT_ACTED;
      last_restore = true;
    } else {
      bool acted = false;
      next = node_coupon(*n, base, coupon, acted);
      if (acted) {
        m.wad_ratemod_flags |= CM_LIMIT_ACTED;
        last_restore = false;
      }
    }
    m.wad_ratemod_total += coupon - next;
    coupon = next;
  }
  if (first_restore) m.wad_ratemod_flags |= CM_LIMIT_FIRST_RESTORE;
  if (last_restore) m.wad_ratemod_flags |= CM_LIMIT_LAST_RESTORE;
}

void cm_recast_for_ratemod(cmop deal, mb_work *w, double old_coupon) {
  mb_work_fixed &f = w->fx;
  const bool sparse = f.w_nonmonthly && f.w_months_per_pay > 1;
  double r = old_coupon / 1200.0;
  if (sparse) r *= f.w_months_per_pay;
  double n = cm_calc_pool_remterm(deal, f.w_balance, r, f.w_pmt);
  if (n <= 0) n = kNoTerm;
  if (sparse) n *= f.w_months_per_pay;
  f.w_pmt = cmbs__calc_pi_more(w, CMBS_CALC_INTEREST, 0.0, 0, n);
  f.w_pi_recast = 1;
}

void cm_take_bp_ratered(mb_work *w) {
  w->w_wadp->wad_strip_taken = 0;
  take_bp_reduction(w->fx, *w->w_wadp);
}

int32_t cm_update_bp_ratered(cmop deal, pool *pip, mb_work *w, wad *m, int32_t age,
                             const void *bp_list, int32_t *recast) {
  const auto *list = static_cast<const cm_loan_bp_list *>(bp_list);
  if (!list) return 0;
  double total = 0;
  int32_t rc = 0;
  for (size_t i = 0; i < list->programs.size() && list->programs[i]; ++i) {
    const cmobpp &p = *list->programs[i];
    if (p.kind != CMO_BP_RATE_REDUCTION || age < p.start_month) continue;
    double f = 1.0;
    if (p.participate_stdvar >= 0)
      f = std::clamp(cm_eval_stdvar(deal, p.participate_stdvar, w->fx.w_per, pip), 0.0, 1.0);
    if (i < list->fracs.size()) f *= list->fracs[i];
    total += p.amount * f;
    if (p.amort == CMO_BP_AMORT_RECAST) rc = 1;
  }
  m->wad_strip_rate = total;
  const double old = m->wad_strip_taken;
  take_bp_reduction(w->fx, *m);
  *recast = rc;
  // A value that is not a number counts as changed.
  return !(m->wad_strip_taken == old);
}
