// One pool period into its groups (see collateral/groups/pool_posting.h): balances and weight,
// the target list with the pool's subset groups, the additions of each entry, and the checks
// around them.
#include "collateral/groups/pool_posting.h"

#include <algorithm>

#include "clock/pnote_pools.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/groups/pool_post_state.h"
#include "collateral/groups/pool_terms.h"
#include "collateral/groups/run_reinv_state.h"
#include "collateral/groups/xrs_participation.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/collateral/cur_age_at_pars.h"
#include "parser/derivation/subset_membership.h"
#include "parser/front/expr_eval.h"
#include "parser/tranches/group_pool_amounts.h"

const char CMO_MSG_PURE_IO_NO_NOTIONAL[] =
    "CMO_POOL_TO_COLL_1PER: GRP %d is pure io, but mb_vnotional is NULL";
const char CMO_MSG_PURE_IO_PRINCIPAL[] = "CMO_POOL_TO_COLL_1PER: GRP %d is pure io, but mb_vprincipal is $%.2f";
const char CMO_MSG_UNEXPECTED_NEGAM[] = "group %d does not expect negam, but loan %s has negam of %.2f";
const char CMO_MSG_MIXED_CF_REINV_TYPE[] =
    "For deal %s Asset %s belongs to multiple groups or subset groups with different CF_REINV_TYPE ";
const char CMO_MSG_TOO_MANY_TARGETS[] =
    "CMO_POOL_TO_COLL_1PER: asset %s would reach more than %d groups in one period";
const char CMO_MSG_POST_PERIOD_RANGE[] = "CMO_POOL_TO_COLL_1PER: period %d lies outside the collateral vectors";

namespace {

constexpr int32_t kCreatedList = 1;
constexpr int8_t kNegamAsSchedp = 1;
constexpr int8_t kNegamNotExpected = 2;
constexpr double kNegamLimit = -0.01;
constexpr int32_t kRecPrevloss = 0; // GP_vp_misc slot of principal item 12

double at(const double *v, int32_t p) { return v ? v[p] : 0.0; }

// The start balance of the period and its monthly interest base.
void balances(cmo_pool_post &st) {
  const mb *b = st.block;
  const pool *pip = st.pip;
  const bool on_balance = !b->mb_vnotional || (st.pseudo && pip->pi_pct != 0.0);
  st.balv = on_balance ? b->mb_vbalance : b->mb_vnotional;
  st.start_bal = at(st.balv, st.p < 1 ? 0 : st.p - 1);
  st.monthly = st.start_bal / 1200.0;
  if (on_balance && pip->pi_pct != 0.0) st.monthly *= pip->pi_int_pct / pip->pi_pct;
}

// The end balance of the period and the bond-value balance.
void end_balances(cmo_pool_post &st) {
  st.end_bal = at(st.deal->deal_pure_io ? st.balv : st.block->mb_vbalance, st.p);
  st.bv_bal = st.end_bal;
}

// The ARM step in force: the pool's only step, or of a chain the last step that has started by
// the period (the pool's age at parse plus the period).
void arm_step(cmo_pool_post &st) {
  pi_arm *a = st.pip->pi_armp;
  if (!a) return;
  if (a->piarm_next) a = cm_get_current_armp(st.deal, a, cm_cur_age_at_pars(st.deal, st.pip), st.p);
  st.arm_step = a;
  st.arm_indexed = a->piarm_index_code != -1 && a->piarm_index_code != -999;
}

// A pure-IO group takes notional collateral without principal.
void pure_io_checks(const cmo_pool_post &st) {
  const group *own = st.own;
  if (!own->gp_pure_io || st.pseudo || st.pip->pi_category == CMO_POOL_CAT_CASH ||
      st.deal->pars_skip_collat == 1)
    return;
  if (!st.block->mb_vnotional) cm_graded_errdief(st.deal, 1, CMO_MSG_PURE_IO_NO_NOTIONAL, own->gp_no);
  const double principal = at(st.block->mb_vprincipal, st.p);
  if (principal > 0.0) cm_graded_errdief(st.deal, 1, CMO_MSG_PURE_IO_PRINCIPAL, own->gp_no, principal);
}

// The membership code of list entry i in period p, refreshed from the group's exclusion
// formula once per period.
int8_t membership(cmo_pool_post &st, pi_subset_list &list, int32_t i, group *g) {
  const int32_t p = st.p;
  if (p < 0) return 1;
  if (!g->gp_exclude_when) return list.sl_codes[i];
  int16_t &stamp = list.sl_groupnos[0];
  if (stamp != p) {
    const int32_t prev = stamp == p - 1 ? list.sl_codes[i] : -1;
    stamp = -1;
    list.sl_codes[i] = static_cast<int8_t>(cm_eval_subset_group_exclude(st.deal, st.pip, g, p, prev));
  }
  return list.sl_codes[i];
}

// One reinvestment type across the groups a pool reaches.
bool reinv_type(cmo_pool_post &st, const group *g) {
  cmop deal = st.deal;
  if (!deal->items.cf_reinv_type_set || !cm_run_reinvests_by_pool_days(deal) || g->gp_cf_reinv_type == 0) return true;
  if (st.reinv_type != 0 && st.reinv_type != g->gp_cf_reinv_type) {
    cm_errdief(deal, 0, CMO_MSG_MIXED_CF_REINV_TYPE, deal->deal_name.c_str(), st.pip->pi_pnum);
    return false;
  }
  st.reinv_type = g->gp_cf_reinv_type;
  st.reinv_amt = cm_post_reinv_amount(st, st.reinv_type);
  return true;
}

// The pool's own group, then its subset groups in this period.
bool target_list(cmo_pool_post &st) {
  cmop deal = st.deal;
  st.ntargets = 0;
  cm_post_add_target(st, st.own, 1);
  if (!st.subset || (st.own->gp_formula && !st.pseudo) || deal->grp.cmo_nsubset_groups == 0) return true;
  pool *pip = st.pip;
  const bool created = pip->pi_internalp == nullptr;
  if (cm_pip_subsets_need_setup(pip)) {
    group *own = cm_resolve_groupno(deal, pip->pi_groupno);
    if (!own) return false;
    cmo_setup_pip_subset_groups(deal, own, pip, created ? kCreatedList : 0, 0);
  }
  pi_subset_list *list = cm_pip_subset_list(pip);
  if (!list) return true;
  bool ok = true;
  for (int32_t i = 1; ok && i <= list->sl_count; ++i) {
    group *g = cm_resolve_groupno(deal, list->sl_groupnos[i]);
    if (!g) return false;
    const int8_t code = membership(st, *list, i, g);
    if (code != 0) ok = cm_post_add_target(st, g, code) && reinv_type(st, g);
  }
  if (ok && list->sl_count >= 1 && st.p >= 0) list->sl_groupnos[0] = static_cast<int16_t>(st.p);
  if (created) cm_release_temporary_subset_list(deal, pip);
  return ok;
}

// The weight of target entry i, or false when the entry is passed over.
bool entry_weight(cmo_pool_post &st, int32_t i, double &w) {
  const cmo_post_target &t = st.targets[i];
  const int8_t kind = t.g->gp_kind;
  w = st.base_weight;
  if (i == 0) return !(st.pass & CMO_POST_STATUS_BLOCK) && !(st.pseudo && kind != CMO_GROUP_ORDINARY);
  if (kind == CMO_GROUP_XRS_WACIO && !st.pseudo) return cm_post_wacio_entry(st, st.targets[i], w);
  if (kind == CMO_GROUP_XRS && !st.pseudo) return cm_post_band_entry(st, st.targets[i], w);
  if (kind == CMO_GROUP_HMBS) {
    if (st.pass & CMO_POST_STATUS_BLOCK) return false;
    cm_not_supported(st.deal, "HMBS group shares of pool", st.pip->pi_pnum);
    return false;
  }
  // A note group takes nothing at all of a pool it does not take, not even the interest items
  // that an entry without weight still receives.
  if (t.g->gp_pnote_assoc_mode > 0)
    return !(st.pass & CMO_POST_STATUS_BLOCK) && cm_pnote_group_takes_pip(st.deal, st.pip, *t.g);
  return !(st.pass & CMO_POST_SKIP_SUBSETS);
}

// The flows of the period: principal, interest and optimal interest, notional, cash flow,
// scheduled principal, balloon, servicing fee and prepayment penalties.
void add_flows(const cmo_pool_post &st, const cmo_post_target &t, double w) {
  const mb &b = *st.block;
  mb &gm = t.g->run.gp_mb;
  const int32_t p = st.p;
  const double f = t.factor;
  const double scale = w != 0.0 ? f * w : f; // interest items of an entry without weight
  if (t.member != 3) cm_post_add(st, gm.mb_vprincipal, p, at(b.mb_vprincipal, p) * w);
  if (!(t.member == 3 && w != 0.0)) {
    cm_post_add(st, gm.mb_vinterest, p, at(b.mb_vinterest, p) * scale);
    cm_post_add(st, gm.mb_voptimalinterest, p, st.optint_amt * scale);
  }
  if (t.member == 3) {
    if (b.mb_vnotional) cm_post_add(st, gm.mb_vnotional, p, b.mb_vnotional[p] * w);
    return;
  }
  const double cash = f == 1.0 ? at(b.mb_vcashflow, p) : at(b.mb_vcashflow, p) + (f - 1.0) * at(b.mb_vinterest, p);
  cm_post_add(st, gm.mb_vcashflow, p, cash * w);
  cm_post_add(st, gm.mb_vschedprincipal, p, at(b.mb_vschedprincipal, p) * w);
  if (st.pip->pi_balloon != 0 && at(b.mb_vballoon, p) != 0.0)
    cm_post_add(st, gm.mb_vballoon, p, b.mb_vballoon[p] * w);
  cm_post_add(st, gm.mb_vservfeeamt, p, at(b.mb_vservfeeamt, p) * w);
  if (st.deal->include_prepaypenalty) {
    cm_post_add(st, gm.mb_vprepaypenalty, p, at(b.mb_vprepaypenalty, p) * w);
    cm_post_add(st, gm.mb_vprepaypenalty_points, p, at(b.mb_vprepaypenalty_points, p) * w);
  }
  if (b.mb_vnotional && t.member != 2) cm_post_add(st, gm.mb_vnotional, p, b.mb_vnotional[p] * w);
}

// The end-of-period balances: bond values, balance, due balance and the additional bond-value
// definitions (a pool without definitions of its own counts 1 in each).
void add_balances(const cmo_pool_post &st, const cmo_post_target &t, double w) {
  cmop deal = st.deal;
  group_run &r = t.g->run;
  const int32_t p = st.p;
  const bool wacio = t.g->gp_kind == CMO_GROUP_XRS_WACIO;
  const bool due = deal->has_arm_loans && st.arm_step && st.arm_indexed;
  if (wacio || t.member != 2) {
    const double s = wacio ? t.io_ratio : w;
    cm_post_add(st, r.GP_vbondvals, p, st.bv_bal * s);
    cm_post_add(st, r.gp_mb.mb_vbalance, p, st.end_bal * s);
    if (due) cm_post_add(st, r.GP_vbal_due, p, st.end_bal * s);
  }
  const int32_t ndefs = static_cast<int32_t>(deal->bv.bvdef_list.size());
  for (int32_t i = 0; r.GP_vbvdefs && i < ndefs && i < r.gp_nbvdefs; ++i)
    cm_post_add(st, r.GP_vbvdefs[i], p, st.end_bal * (wacio ? t.io_ratio : 1.0));
}

// A recovery of an earlier loss leaves principal and recoveries for REC_PREVLOSS.
void add_prev_loss_recovery(const cmo_pool_post &st, const cmo_post_target &t, double w) {
  const double x = at(st.block->mb_vrec_prevloss, st.p);
  if (!st.deal->coll.has_forbearance || !(x > 0.0)) return;
  group *g = t.g;
  double *&ovrd = g->GP_vp_misc[kRecPrevloss];
  const int32_t cells = st.deal->vect_len + CMO_VECT_TAIL;
  if (!ovrd) {
    ovrd = cmo_alloc_vector<double>(st.deal, cells);
    if (!ovrd) return;
    std::fill(ovrd, ovrd + cells, CMO_NO_OVERRIDE);
  }
  if (ovrd[st.p] == CMO_NO_OVERRIDE) ovrd[st.p] = 0.0;
  if (t.member == 3) return;
  mb &gm = g->run.gp_mb;
  cm_post_add(st, gm.mb_vprincipal, st.p, -x * w);
  cm_post_add(st, gm.mb_vrecovprincipal, st.p, -x * w);
  ovrd[st.p] += x * w;
}

// The loan-level items of a whole-loan deal: losses, recoveries, defaults, deferred interest,
// performing balance, accrued unpaid interest and the additional vectors.
void add_whole_loan(const cmo_pool_post &st, const cmo_post_target &t, double w) {
  const mb &b = *st.block;
  mb &gm = t.g->run.gp_mb;
  const int32_t p = st.p;
  const bool wacio = t.g->gp_kind == CMO_GROUP_XRS_WACIO;
  if (t.member != 3) {
    cm_post_add(st, gm.mb_vlossprincipal, p, at(b.mb_vlossprincipal, p) * w);
    cm_post_add(st, gm.mb_vrecovprincipal, p, at(b.mb_vrecovprincipal, p) * w);
  }
  add_prev_loss_recovery(st, t, w);
  if (t.member != 3) {
    cm_post_add(st, gm.mb_vlossinterest, p, at(b.mb_vlossinterest, p) * w);
    if (st.deal->syms.uses_new_def_amt)
      cm_post_add(st, gm.mb_vdefaultamt, p, at(b.mb_vdefaultamt, p) * w);
    cm_post_add(st, gm.mb_vdeferint, p, at(b.mb_vdeferint, p) * w);
    if (!st.pip->pi_cmop) cm_post_add(st, gm.mb_vdefintbal, p, at(b.mb_vdefintbal, p) * w);
  }
  if (wacio)
    cm_post_add(st, gm.mb_vperforming_bal, p, at(b.mb_vperforming_bal, p) * t.io_ratio);
  else if (t.member != 2)
    cm_post_add(st, gm.mb_vperforming_bal, p, at(b.mb_vperforming_bal, p) * w);
  if (t.member == 3) return;
  if (b.mb_vaccrued_unpaid_int)
    cm_post_add(st, gm.mb_vaccrued_unpaid_int, p, b.mb_vaccrued_unpaid_int[p] * w);
  for (int32_t i = 0; i < CMO_MB_NADDLVECTS; ++i)
    if ((gm.mb_addlvect_mask & (1u << i)) && b.mb_vaddl[i])
      cm_post_add(st, gm.mb_vaddl[i], p, b.mb_vaddl[i][p] * w);
}

// Without whole-loan data the performing balance is the group's balance.
void set_performing(const cmo_pool_post &st, const cmo_post_target &t) {
  mb &gm = t.g->run.gp_mb;
  if (!gm.mb_vperforming_bal) return;
  const double *src = t.g->gp_pure_io && gm.mb_vnotional ? gm.mb_vnotional : gm.mb_vbalance;
  static const double kNone = 0.0;
  if (st.record)
    st.record->copy(gm.mb_vperforming_bal + st.p, src ? src + st.p : &kNone);
  else
    gm.mb_vperforming_bal[st.p] = at(src, st.p);
}

// Negative scheduled principal of the pool: moved into the group's negative amortisation
// unless the group keeps it as negative scheduled principal or does not expect it.
void negam(const cmo_pool_post &st, const cmo_post_target &t, double w) {
  const double n = at(st.block->mb_vschedprincipal, st.p);
  if (!st.deal->uses_group_negam || !(n < 0.0)) return;
  group *g = t.g;
  if (g->gp_negam_mode == kNegamAsSchedp) return;
  if (g->gp_negam_mode == kNegamNotExpected) {
    if (n <= kNegamLimit) cm_graded_errdief(st.deal, 12, CMO_MSG_UNEXPECTED_NEGAM, g->gp_no, st.pip->pi_pnum, -n);
    return;
  }
  if (t.member == 3) return;
  cm_post_add(st, g->run.gp_mb.mb_vschedprincipal, st.p, -n * w);
  cm_post_add(st, g->run.GP_vnegam, st.p, -n * w);
}

// The payment-in-kind balances (the whole one and its part moved with defaults) and
// the period's payment-in-kind payment and amount, when the deal reads them and the pool's
// pays-in-kind flag is set (or it is pseudo). Balances skip a pool that has left the group,
// flows one that has just joined it.
void add_pik(const cmo_pool_post &st, const cmo_post_target &t, double w) {
  if (!(st.deal->items.coll_need_flags & CMO_COLL_SYM_PIK)) return;
  const cmpiserv *s = st.pip->pi_cmpiservp;
  if (!st.pseudo && !(s && (s->cmpiserv_flags & CMO_SERV_PAYS_IN_KIND))) return;
  const mb &b = *st.block;
  mb &gm = t.g->run.gp_mb;
  const int32_t p = st.p;
  if (t.member != 2) {
    cm_post_add(st, gm.mb_vpikcurbal, p, at(b.mb_vpikcurbal, p) * w);
    cm_post_add(st, gm.mb_vpikdefbal, p, at(b.mb_vpikdefbal, p) * w);
  }
  if (t.member != 3) {
    cm_post_add(st, gm.mb_vpikcurpmt, p, at(b.mb_vpikcurpmt, p) * w);
    cm_post_add(st, gm.mb_vpikcuramt, p, at(b.mb_vpikcuramt, p) * w);
  }
}

void add_entry(cmo_pool_post &st, const cmo_post_target &t, double w) {
  if (w == 0.0 && t.g->gp_kind != CMO_GROUP_XRS_WACIO) return;
  add_flows(st, t, w);
  add_balances(st, t, w);
  if (st.deal->items.cmo_whole_loan)
    add_whole_loan(st, t, w);
  else
    set_performing(st, t);
  negam(st, t, w);
  cm_post_accumulate(st, t, w);
  add_pik(st, t, w);
}

bool period_in_range(cmop deal, int32_t p) {
  if (p >= 0 && p + 1 < deal->vect_len + CMO_VECT_TAIL) return true;
  cm_errdief(deal, 0, CMO_MSG_POST_PERIOD_RANGE, p);
  return false;
}

// Sources of a pool period that the posting does not take yet. A pool on a child deal posts
// like any other: its block holds the holding's share of the child tranche.
bool supported_source(cmop deal, const pool *pip) {
  if (cm_is_pseudo_pool(pip)) {
    cm_not_supported(deal, "Collateral posting of pseudo pool", pip->pi_pnum);
    return false;
  }
  return true;
}

// The strip rate of the own group: its last band's rate, else its pass-through rate.
double own_strip(const group *own) {
  const int32_t n = cm_group_nbands(own);
  if (n > 0 && own->gp_kind == CMO_GROUP_ORDINARY && own->gp_vxrs)
    return own->gp_vxrs[n - 1] ? own->gp_vxrs[n - 1]->xrs_rate : 0.0;
  return own->gp_pass_thru_kind ? own->gp_pass_thru_rate : 0.0;
}

} // namespace

bool cm_post_add_target(cmo_pool_post &st, group *g, int8_t member) {
  if (st.ntargets >= CMO_GROUP_LIMIT) {
    cm_errdief(st.deal, 0, CMO_MSG_TOO_MANY_TARGETS, st.pip->pi_pnum, CMO_GROUP_LIMIT);
    return false;
  }
  st.targets[st.ntargets++] = {g, member, 1.0, 1.0, 0.0};
  return true;
}

void cm_pool_to_coll_1per(cmop deal, int32_t p, pool *pip, mb *block, mb *rate_block, group *own,
                          int32_t subset, int32_t end_rate, int32_t pass) {
  if (!period_in_range(deal, p) || !supported_source(deal, pip)) return;
  cmo_pool_post st;
  st.deal = deal;
  st.p = p;
  st.pip = pip;
  st.block = block;
  st.rate_block = rate_block ? rate_block : block;
  st.own = own;
  st.subset = subset;
  st.end_rate = end_rate;
  st.pass = pass;
  st.pseudo = cm_is_pseudo_pool(pip);
  st.record = cm_post_active_record();
  balances(st);
  arm_step(st);
  cm_post_rate_amounts(st);
  pure_io_checks(st);
  if (!target_list(st)) return;
  end_balances(st);
  st.base_weight = cm_pool_base_weight(deal, pip);
  cm_post_xrs_fractions(st);
  st.strip = own_strip(own);
  cm_post_xrs_io_amounts(st);
  for (int32_t i = 0; i < st.ntargets; ++i) {
    double w = 0.0;
    if (!entry_weight(st, i, w)) continue;
    // Every change of an entry is to the entry's group.
    if (st.record) st.record->select(st.targets[i].g);
    add_entry(st, st.targets[i], w);
  }
  cm_post_period_end(st);
}
