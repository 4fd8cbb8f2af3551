// Group updates after a collateral change (see collat_change.h).
#include "payment/trading/collat_change.h"

#include "collateral/groups/coll_queries.h"
#include "collateral/groups/pool_terms.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/items/pools.h"
#include "deal/runstate/forex.h"
#include "parser/derivation/subset_membership.h"
#include "parser/front/expr_eval.h"
#include "payment/trading/trading_state.h"

namespace {

constexpr double kPaidDownBalance = 0.0005;

// Subset kinds the proportional pass leaves out.
bool passed_over(const group *s) {
  return s->gp_kind == CMO_GROUP_XRS || s->gp_kind == CMO_GROUP_XRS_WACIO ||
         s->gp_kind == CMO_GROUP_PNOTE;
}

double *cell(double *v, int32_t p) { return v ? v + p : nullptr; }

void add(double *v, int32_t p, double amount) {
  if (v) v[p] += amount;
}

// The change applied to the group's own vectors.
void apply_vectors(cmop deal, pool *pip, int32_t category, group *g, const cmo_collat_change &c,
                   int32_t p) {
  mb &m = g->run.gp_mb;
  if (pip && c.chg_int != 0.0) {
    add(m.mb_vinterest, p, c.chg_int);
    add(m.mb_vcashflow, p, c.chg_int);
  }
  if (category == CMO_COLL_P_SCHEDULED) add(m.mb_vschedprincipal, p, -c.chg_cash);
  else if (category == CMO_COLL_P_RECOVERED) add(m.mb_vrecovprincipal, p, -c.chg_cash);
  add(m.mb_vprincipal, p, -c.chg_cash);
  add(m.mb_vcashflow, p, -c.chg_cash);
  add(m.mb_vbalance, p, c.chg_bal);
  add(m.mb_vperforming_bal, p, c.chg_bal - c.chg_dflt);
  add(g->run.GP_vbondvals, p, c.chg_bal);
  cmo_trading_group &t = cm_trading_group(deal, g->gp_no);
  t.grp_held += c.chg_hold;
  t.grp_setaside += c.chg_setaside;
  t.grp_gain_v[p] += c.chg_gain;
}

// The group's subset groups take the change in proportion to their own amounts.
void proportional_subsets(cmop deal, int32_t category, group *g, const cmo_collat_change &c,
                          int32_t p) {
  double a = 0.0, r_cash = 0.0, r_bal = 0.0, r_perf = 0.0;
  if (c.chg_cash != 0.0) {
    a = cm_coll_p_misc_mb(deal, category, g->gp_no, 0, &g->run.gp_mb);
    if (a > 0.0) r_cash = c.chg_cash / a;
  }
  const mb &m = g->run.gp_mb;
  if (c.chg_bal != 0.0 && m.mb_vbalance && m.mb_vbalance[p] > 0.0) r_bal = c.chg_bal / m.mb_vbalance[p];
  r_perf = r_bal;
  if (c.chg_dflt != 0.0 && m.mb_vperforming_bal && m.mb_vperforming_bal[p] > 0.0)
    r_perf = (c.chg_bal - c.chg_dflt) / m.mb_vperforming_bal[p];
  for (int32_t i = 0; i < g->gp_nsubsetgroups; ++i) {
    group *s = cm_group_at(deal, g->gp_vsubsetgroups[i]);
    if (!s || passed_over(s)) continue;
    const double b = cm_coll_p_misc_mb(deal, category, s->gp_no, 0, &s->run.gp_mb);
    cmo_collat_change part;
    part.chg_cash = r_cash != 0.0 ? r_cash * b : 0.0;
    const double *sbal = cell(s->run.gp_mb.mb_vbalance, p);
    part.chg_bal = sbal ? r_bal * *sbal : 0.0;
    const double *sperf = cell(s->run.gp_mb.mb_vperforming_bal, p);
    part.chg_dflt = sperf ? part.chg_bal - r_perf * *sperf : 0.0;
    part.chg_setaside = a > 0.0 ? c.chg_setaside * b / a : 0.0;
    part.chg_gain = c.chg_gain;
    part.chg_hold = c.chg_hold;
    cm_update_one_group_after_recollat(deal, nullptr, category, s, part);
  }
}

// The pool's memberships, worked out when it has none yet; `temporary` tells that the list was
// made for this change only and goes with it.
pi_subset_list *memberships(cmop deal, pool *pip, bool &temporary) {
  temporary = pip->pi_internalp == nullptr;
  if (!cm_pip_subsets_need_setup(pip)) return cm_pip_subset_list(pip);
  group *own = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!own) return nullptr;
  cmo_setup_pip_subset_groups(deal, own, pip, temporary, 0);
  return cm_pip_subset_list(pip);
}

// A pool whose terms changed meets the membership formulas afresh. Groups a caller adds at run
// time cannot be made in this system, so every listed group is one the formulas decide. The
// groups' parse-time totals describe the deal as read and stay as they are.
void reevaluate(cmop deal, pool *pip) {
  group *own = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!own) return;
  cm_clear_pip_subset_list(deal, pip);
  cmo_setup_pip_subset_groups(deal, own, pip, 0, 1);
}

// The pool's subset groups take the change by their membership codes: 0 none, 2 (newly
// excluded) the cash only, 3 (newly included) the balance only, 1 all of it.
void pool_subsets(cmop deal, pool *pip, int32_t category, const cmo_collat_change &c,
                  int32_t p) {
  const pi_subset_list *before = cm_pip_subset_list(pip);
  if (!c.chg_keep_subsets && before && before->sl_count > 0) reevaluate(deal, pip);
  bool temporary = false;
  pi_subset_list *list = memberships(deal, pip, temporary);
  if (!list) return;
  for (int32_t i = 1; i <= list->sl_count; ++i) {
    group *s = cm_group_at(deal, list->sl_groupnos[i]);
    if (!s) continue;
    const int8_t code = cm_subset_membership_code(deal, pip, *list, i, s, p);
    if (code == 0) continue;
    cmo_collat_change part = c;
    if (code == 2) part.chg_bal = part.chg_hold = part.chg_dflt = 0.0;
    if (code == 3) part.chg_cash = part.chg_int = 0.0;
    cm_update_one_group_after_recollat(deal, pip, category, s, part);
  }
  if (list->sl_count > 0) list->sl_groupnos[0] = static_cast<int16_t>(p);
  if (temporary) cm_release_temporary_subset_list(deal, pip);
}

// The group is not paid down before the next period. The run has found its paid-down periods
// for the whole projection already: a set one (above 0; an unset second period stands for the
// first) is raised to the next period, never lowered, unless the change left the group without
// balance.
void mark_not_paid_down(group *g, int32_t p) {
  const double *bal = g->run.gp_mb.mb_vbalance;
  const bool empty = bal && bal[p] < kPaidDownBalance;
  for (int32_t *per : {&g->gp_paiddown_per, &g->gp_paiddown_per2})
    if (empty || (*per > 0 && *per < p + 1)) *per = p + 1;
}

} // namespace

void cm_update_one_group_after_recollat(cmop deal, pool *pip, int32_t category, group *g,
                                        const cmo_collat_change &chg) {
  const int32_t p = deal->clock.collatper;
  if (p < 0) return;
  // Fixes the group's reinvestment income of the period on its cash before the change.
  cm_grp_cash(deal, g->gp_no, nullptr);
  apply_vectors(deal, pip, category, g, chg, p);
  if (!pip) {
    proportional_subsets(deal, category, g, chg, p);
    return;
  }
  if (g->gp_no != pip->pi_groupno || cm_is_pseudo_pool(pip)) return;
  if (deal->grp.cmo_nsubset_groups > 0) pool_subsets(deal, pip, category, chg, p);
}

void cm_update_groups_after_recollat(cmop deal, int32_t category, int32_t groupno, pool *pip,
                                     const cmo_collat_change &chg) {
  group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return;
  cm_update_one_group_after_recollat(deal, pip, category, g, chg);
  mark_not_paid_down(g, deal->clock.collatper);
  const int32_t p = deal->clock.collatper;
  for (int32_t i = 0; i < g->gp_nparents; ++i) {
    const int32_t parent = g->gp_vparents[i];
    const double fx = cm_group_currency_convert_frac_collatper(deal, groupno, parent, p);
    if (fx == 1.0) {
      cm_update_groups_after_recollat(deal, category, parent, pip, chg);
      continue;
    }
    cmo_collat_change moved;
    moved.chg_cash = chg.chg_cash * fx;
    moved.chg_int = chg.chg_int * fx;
    moved.chg_bal = chg.chg_bal * fx;
    moved.chg_gain = chg.chg_gain * fx;
    moved.chg_setaside = chg.chg_setaside * fx;
    moved.chg_hold = chg.chg_hold * fx;
    moved.chg_dflt = chg.chg_dflt * fx;
    cm_update_groups_after_recollat(deal, category, parent, pip, moved);
  }
}
