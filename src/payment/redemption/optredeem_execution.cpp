// Carrying out an optional redemption (see optredeem_execution.h).
#include "payment/redemption/optredeem_execution.h"

#include <algorithm>
#include <string>
#include <vector>

#include "api/ocmo_forecast.h"
#include "clock/block_dates.h"
#include "clock/clock_setup.h"
#include "collateral/groups/coll_queries.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/xrs_bands.h"
#include "collateral/run/collat_definevars.h"
#include "collateral/run/redeemed_share.h"
#include "deal/errors/not_supported.h"
#include "deal/items/classes.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/lookups.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/front/expr_eval.h"
#include "payment/holdbacks/ccp_holdback.h"
#include "payment/period/due_account_payback.h"
#include "payment/redemption/optredeem_conditions.h"
#include "payment/redemption/optredeem_distribution.h"
#include "payment/redemption/pool_termination.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/shortfalls.h"
#include "payment/support/class_tree_refresh.h"

namespace {

// The class-tree refresh after the shortfalls are recomputed: current balances and shortfalls.
constexpr int32_t kRefreshShortfalls = 34;
// The deal file names the group (gp_referenced), and the parse settings' bits that ignore
// subset and band groups it does not name.
constexpr int8_t kNamedByDealFile = 1;
constexpr int32_t kIgnoreUnusedSubsets = 8;
constexpr int32_t kIgnoreUnusedBands = 16;

double eval_or_zero(cmop deal, exprp e) { return e ? cm_eval_expr(deal, e) : 0.0; }

bool traced(cmop deal) { return cm_dbg_window_open(deal) != 0; }

// The target groups that hold collateral or are ground groups, from the list up to its second
// negative entry (the explicit targets, then the ground groups they reach).
std::vector<group *> deposit_groups(cmop deal, const cmo_optredeem *o) {
  std::vector<group *> out;
  int32_t ends = 0;
  for (int32_t i = 0; i < OPTR_TARGET_SLOTS && ends < 2; ++i) {
    const int32_t x = o->targets[i];
    if (x < 0) {
      ++ends;
      continue;
    }
    group *g = cm_resolve_groupno(deal, x);
    if (g && g->gp_skip) out.push_back(g);
  }
  return out;
}

// Books x paid back of the amount owed back to the holdback account, taken from P and T.
void book_due_account(cmo_optredeem_run &run, double x, double &p, double &t) {
  run.due_acct_paid_per += x;
  run.due_acct_paid += x;
  run.due_acct_bal -= x;
  p -= x;
  t -= x;
}

// P taken first for the amount owed back to the holdback account.
void pay_due_account(cmo_optredeem_run &run, double &p, double &t) {
  if (p <= 0.0 || run.due_acct_bal <= 0.0) return;
  book_due_account(run, std::min(p, run.due_acct_bal), p, t);
}

// The termination's proceeds pay the amount owed back out of the principal holdback account of
// the groups, as far as that account holds it.
void payback_due_account_at_termination(cmop deal, cmo_optredeem_run &run, double &p, double &t) {
  if (p <= 0.0 || run.due_acct_bal <= 0.0) return;
  const double x =
      cm_payback_due_account(deal, OCMO_ACCOUNT_PRINCIPAL, std::min(p, run.due_acct_bal));
  book_due_account(run, x, p, t);
}

double cell(const double *v, int32_t p) { return v ? v[p] : 0.0; }
void add_cell(double *v, int32_t p, double x) {
  if (v) v[p] += x;
}

// What the termination of the target groups' collateral brought in, in the deal's currency.
struct termination_totals {
  double principal = 0.0;
  double accrued = 0.0;
};

// A group with rate bands hands each band its share of the deposited principal (by the bands'
// shares of the ending balance) as prepaid and total principal of the period, so that the
// payment rules after the redemption see it band by band.
void deposit_into_bands(cmop deal, group *g, double p) {
  for (int32_t b = 0; b < cm_group_nbands(g); ++b) {
    const double x = cm_collat_xrs_frac(deal, CMO_COLL_P_COLL_ENDBAL, g, b) * p;
    for (const int32_t item : {CMO_COLL_P_PRINC_TOT, CMO_COLL_P_PREPAID})
      cm_set_collat_xrs_val(deal, item, g, b, cm_collat_xrs_val(deal, item, g, b) + x);
  }
}

// Shares of the price by the groups' interest and balance at the period, booked on each group.
termination_totals deposit_into_groups(cmop deal, optrp o, const std::vector<group *> &groups,
                                       double p_total, double i_total) {
  const int32_t per = deal->clock.collatper;
  const size_t n = groups.size();
  std::vector<double> f(n, 1.0);
  double si = 0.0, sb = 0.0;
  for (size_t k = 0; k < n; ++k) {
    f[k] = cm_group_currency_convert_frac_collatper(deal, groups[k]->gp_no, 0, per);
    const mb &m = groups[k]->run.gp_mb;
    si += f[k] * cell(m.mb_vinterest, per);
    sb += f[k] * cell(m.mb_vbalance, per);
  }
  termination_totals totals;
  for (size_t k = 0; k < n; ++k) {
    group *g = groups[k];
    mb &m = g->run.gp_mb;
    double i = si > 0.0 ? i_total * f[k] * cell(m.mb_vinterest, per) / si : i_total / n;
    double p = sb > 0.0 ? p_total * f[k] * cell(m.mb_vbalance, per) / sb : p_total / n;
    if (f[k] > 0.0) {
      i /= f[k];
      p /= f[k];
    }
    if (o->as_termination) {
      double accrued = 0.0;
      const double v = cm_optredeem_group_as_termination(deal, o, g, o->price_i ? nullptr : &accrued);
      totals.principal += f[k] * v;
      totals.accrued += f[k] * accrued;
    } else {
      if (o->before_payrules && g->gp_nxrs > 0) deposit_into_bands(deal, g, p);
      add_cell(m.mb_vprincipal, per, p);
      add_cell(m.mb_vcashflow, per, p);
    }
    add_cell(m.mb_vinterest, per, i);
    add_cell(m.mb_vcashflow, per, i);
    cm_optredeem_zero_out_group_vects_per(deal, o, g, &m, per);
  }
  return totals;
}

// A subset group's own collateral of the period redeemed at its balance: a band group of a
// redemption before the payment rules takes it as cash flow only, as its bands' principal came
// with the deposit.
void redeem_subset_group(cmop deal, optrp o, group *g, int32_t period) {
  mb &m = g->run.gp_mb;
  if (!o->as_termination && !g->gp_synthetic) {
    const double bal = cell(m.mb_vbalance, period);
    add_cell(m.mb_vcashflow, period, bal);
    const bool band_group = g->gp_kind == CMO_GROUP_XRS || g->gp_kind == CMO_GROUP_XRS_WACIO;
    if (!(band_group && o->before_payrules && o->target_type != CMO_OPTR_TARGET_TRANCHE))
      add_cell(m.mb_vprincipal, period, bal);
  }
  cm_optredeem_zero_out_group_vects_per(deal, o, g, &m, period);
}

// A subset or band group the deal file never names is left alone when the parse settings
// ignore such groups (bit 8 subsets, bit 16 band groups).
bool ignored_unnamed_group(cmop deal, const group *g) {
  if (g->gp_referenced & kNamedByDealFile) return false;
  const int32_t ignore = deal->alteropt ? deal->alteropt->alto_ignore_descriptive_info : 0;
  if (g->gp_kind == CMO_GROUP_SUBSET) return (ignore & kIgnoreUnusedSubsets) != 0;
  if (g->gp_kind == CMO_GROUP_XRS || g->gp_kind == CMO_GROUP_XRS_WACIO)
    return (ignore & kIgnoreUnusedBands) != 0;
  return false;
}

bool subgroups_redeemed(cmop deal, optrp o, const group *g) {
  for (int16_t k = 0; k < g->gp_nsubgroups; ++k)
    if (!cm_optredeem_groupno_redeemed(deal, o, g->gp_vsubgroups[k], nullptr)) return false;
  return true;
}

// Every later collateral period of the redeemed groups is emptied, in a run over all periods.
void empty_later_periods(cmop deal, optrp o, const std::vector<group *> &groups) {
  // A payment-by-payment run has not reached the later periods yet: what its pools posted
  // beyond the period (recoveries of earlier defaults) stays.
  if (deal->pmt2pmt_mode) return;
  const int32_t first = deal->clock.collatper + 1;
  const int32_t last = deal->vect_len;
  if (first > last) return;
  for (int32_t p = first; p <= last; ++p) {
    for (group *g : groups) cm_cleanup_grp_1per(deal, g, p, p == last);
    cm_optredeem_redeem_subset_groups(deal, o, p, 1);
    cm_refresh_group_tree(deal, 0, p, nullptr, nullptr, nullptr);
  }
  cm_optredeem_zero_out_collat_symvars(deal, o, first, last);
}

// The text the trace names the targets by.
std::string target_text(cmop deal, const cmo_optredeem *o) {
  if (o->target_type == CMO_OPTR_TARGET_DEAL) return "DEAL";
  const int32_t type = o->target_type == CMO_OPTR_TARGET_GROUP ? CMO_ENTITY_GROUP : CMO_ENTITY_TRANCHE;
  return cm_entity_name(deal, type, o->targets[0]);
}

// The principal-loss shortfalls of the leaf classes' open blocks, with the class's PORTION.
void recompute_principal_loss_shortfalls(cmop deal) {
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    if (c->class_nsub > 0) continue;
    const double portion = cm_shortfall_portion_factor(deal, c, CMO_SHORTFALL_PRINCIPAL_LOSS);
    for (int16_t k = 0; k < c->class_nblocks; ++k) {
      blkp b = c->class_vblocks[k];
      if (b && !b->blk_paid_down && b->blk_classp == c)
        cm_calc_shortfalls_block(deal, c, b, CMO_SHORTFALL_PRINCIPAL_LOSS, portion);
    }
  }
  cm_refresh_class_trees(deal, nullptr, kRefreshShortfalls);
}

} // namespace

void cm_calc_optredeem_price(cmop deal, optrp o) {
  // The CCP holdback's replay pays the prices it kept.
  if (deal->cmo_ccphb && cm_handle_ccp_holdback(deal, CM_CCPHB_PRICE_RESTORE, o)) return;
  o->price_p_paid = o->as_termination ? 0.0 : eval_or_zero(deal, o->price_p);
  o->price_i_paid = eval_or_zero(deal, o->price_i);
  o->price_fee_paid = eval_or_zero(deal, o->price_fee);
  // The caller's CCP holdback keeps part of the principal price back.
  if (deal->cmo_ccphb) cm_handle_ccp_holdback(deal, CM_CCPHB_ARM, o);
}

void cm_optredeem_zero_out_group_vects_per(cmop deal, optrp, group *g, mb *block, int32_t period) {
  // A redeemed group's student-loan status pairs hold nothing from the period on; a pair is
  // there only when the deal's student-loan logic made it.
  if (deal->has_student_loans)
    for (double **pair : g->run.GP_vstl_pairs)
      for (int32_t k = 0; pair && k < 2; ++k)
        if (pair[k]) pair[k][period] = 0.0;
  if (block->mb_vbalance) block->mb_vbalance[period] = 0.0;
  if (block->mb_vbalance2) block->mb_vbalance2[period] = 0.0;
  if (g->run.GP_vbondvals) g->run.GP_vbondvals[period] = 0.0;
}

void cm_optredeem_redeem_subset_groups(cmop deal, optrp o, int32_t period, int32_t clean_only) {
  for (int32_t n = 0; n <= deal->top_groupno; ++n) {
    group *g = cm_group_at(deal, n);
    if (!g || !g->gp_formula || !subgroups_redeemed(deal, o, g)) continue;
    if (clean_only) cm_cleanup_grp_1per(deal, g, period, period == deal->vect_len);
    else if (!ignored_unnamed_group(deal, g)) redeem_subset_group(deal, o, g, period);
  }
}

void cm_optredeem_zero_out_collat_symvars(cmop deal, optrp o, int32_t first, int32_t last) {
  for (definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (dv->kind != CMO_DEFVAR_COLLAT || !cm_optredeem_groupno_redeemed(deal, o, dv->group, nullptr))
      continue;
    for (int32_t p = first; p <= last; ++p) cm_init_one_collat_definevars_1per(deal, dv, p);
  }
}

double cm_optredeem_group_as_termination(cmop deal, optrp o, group *g, double *accrued) {
  if (accrued) *accrued = 0.0;
  if (!o->as_termination || !g->gp_skip) return 0.0;
  g->gp_redeemed_as_termination = 1;
  // A payment-by-payment run keeps every pool's engine from one period to the next, so its
  // pools are sold one by one here.
  if (deal->pmt2pmt_mode) return cm_terminate_group_pools(deal, o, g, accrued);
  // A run over all periods has priced the termination at the deal's terminate date, and the
  // group holds nothing more in the period it is exercised in; collateral it left outstanding
  // cannot be sold here, as its pools' engines are gone.
  if (cell(g->run.gp_mb.mb_vbalance, deal->clock.collatper) >= kNothingToRedeem)
    cm_not_supported(deal, "Termination of collateral the collateral run left outstanding",
                     "cm_setup_for_redeem_collat_as_termination");
  return 0.0;
}

void cm_optredeem_target(cmop deal, optrp o) {
  cmo_optredeem_run &run = cm_period_run(deal).optr;
  double p = o->price_p_paid, i = o->price_i_paid, t = p + i;
  double &cash = deal->items.rules.run.cmo_deal_cash;
  if (o->target_type == CMO_OPTR_TARGET_TRANCHE) {
    for (int32_t k = 0; k < cm_optr_ntargets(o); ++k)
      if (cmo_trancheno_p(deal, o->targets[k])) {
        cash += t;
        break;
      }
  } else {
    pay_due_account(run, p, t);
    const std::vector<group *> groups = deposit_groups(deal, o);
    const termination_totals term = deposit_into_groups(deal, o, groups, p, i);
    cm_optredeem_redeem_subset_groups(deal, o, deal->clock.collatper, 0);
    cm_refresh_group_tree(deal, 0, deal->clock.collatper, nullptr, nullptr, nullptr);
    empty_later_periods(deal, o, groups);
    if (o->as_termination) {
      p += term.principal;
      t += term.principal + term.accrued;
      o->price_p_paid += term.principal;
      o->price_i_paid += term.accrued;
      payback_due_account_at_termination(deal, run, p, t);
    }
    cash += t;
  }
  if (traced(deal))
    cm_rule_trace(deal,
                  "OPTREDEEM \"%s\": proceed of $%.2f (int) and $%.2f (prn)\n"
                  "                   deposited into ACCOUNT for TARGETs %s ...\n"
                  "                   a fee of $%.2f is paid to the servicer\n",
                  cm_longname(&o->optr_name), i, p, target_text(deal, o).c_str(), o->price_fee_paid);
}

int32_t cm_execute_optredeem(cmop deal, optrp o, int32_t before) {
  cmo_period_run &pr = cm_period_run(deal);
  cmo_optredeem_run &run = pr.optr;
  int32_t d = deal->curdate;
  if (run.optr_due_collatper && run.optr_due_collatper == deal->clock.collatper) {
    pr.optr_saved_terminate = deal->clock.terminate_date + 1;
    cm_set_deal_terminate_date(deal, run.optr_due_value, 0);
    d = run.optr_due_value;
  }
  if (traced(deal))
    cm_rule_trace(deal, "\nOPTREDEEM \"%s\": %s on %ld\n", cm_longname(&o->optr_name),
                  o->mandatory ? "mandatory exercised" : "exercised", static_cast<long>(d));
  o->exec_date = d;
  if (!o->first_exec_date) o->first_exec_date = d;
  if (!run.optr_first_exec) run.optr_first_exec = d;
  if (o->target_type == CMO_OPTR_TARGET_DEAL) {
    deal->clock.optredeem_per = deal->curper;
    // The redemption period is one in which every block pays; a termination's pays interest too.
    int32_t &flags = deal->clock.optredeem_flags;
    if (o->distr_p == CMO_OPTR_DISTR_WATERFALL_ALL_BLOCKS) flags |= CMO_OPTREDEEM_DUE_BIT;
    if (o->as_termination) flags |= CMO_OPTREDEEM_DUE_BIT | CMO_OPTREDEEM_INT_BIT;
  }
  cm_calc_optredeem_price(deal, o);
  cm_optredeem_target(deal, o);
  cm_optredeem_distribute(deal, o, before);
  if (before) return 0;
  if (deal->items.cmo_root_classp) recompute_principal_loss_shortfalls(deal);
  return cm_optr_pay_tranches(deal, o);
}
