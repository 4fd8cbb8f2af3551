// One period's steps (see period_steps.h).
#include "payment/period/period_steps.h"

#include <algorithm>
#include <string>
#include <vector>

#include "api/ocmo_forecast.h"
#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "clock/settlement_info.h"
#include "collateral/groups/coll_fees.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/run/run_setup.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/user_callback.h"
#include "deal/items/class_refresh_masks.h"
#include "deal/items/classes.h"
#include "deal/items/definevar.h"
#include "deal/items/definevar_sticky.h"
#include "deal/items/expenses.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/waterfall_records.h"
#include "deal/items/tolerances.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/validation/class_tree_checks.h"
#include "parser/front/expr_eval.h"
#include "parser/front/tolerance_values.h"
#include "payment/interest/interest_paid.h"
#include "payment/interest/tranche_store.h"
#include "payment/actions/hedge_pay.h"
#include "payment/classes/class_payments.h"
#include "payment/period/bond_value.h"
#include "payment/period/collat_period.h"
#include "payment/period/debt_service_report.h"
#include "payment/period/due_account_payback.h"
#include "payment/period/exchange_check.h"
#include "payment/period/group_intshorts.h"
#include "payment/period/group_loan_status.h"
#include "payment/period/group_reinvestment.h"
#include "payment/period/nsint_allocation.h"
#include "payment/period/period_loop.h"
#include "payment/period/period_services.h"
#include "payment/period/pnote_group_cfs.h"
#include "payment/period/reduced_balance_interest.h"
#include "payment/period/special_redemption.h"
#include "payment/period/whole_loan_balance_check.h"
#include "payment/pvclass/class_pvcfs.h"
#include "payment/redemption/optredeem_exercise.h"
#include "payment/redemption/optredeem_period.h"
#include "payment/credit/class_support.h"
#include "payment/rules/bondam_rules.h"
#include "payment/rules/credit_sources.h"
#include "payment/enhancement/collection_interest.h"
#include "payment/enhancement/credit_period.h"
#include "payment/enhancement/expenses.h"
#include "payment/enhancement/masttrust_fees.h"
#include "payment/enhancement/rounding_shortfalls.h"
#include "payment/forecasts/drs_deal_reset.h"
#include "payment/forecasts/ledger_transfer.h"
#include "payment/holdbacks/ccp_holdback.h"
#include "payment/holdbacks/holdback_period.h"
#include "payment/posting/pay_tranches.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/shortfalls.h"
#include "payment/stages/block_stage_passes.h"
#include "payment/trading/trading_state.h"
#include "payment/support/class_tree_refresh.h"
#include "payment/support/waterfall_report.h"
#include "payment/writedowns/class_writedown.h"
#include "symbols/functions/trigger_eval.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_PAY_1_PERIOD_ILLEGAL_CURPER[] = "CM_PAY_1_PERIOD: Illegal CURPER";
const char CMO_MSG_MAX_COLLAT_CF_LENGTH[] =
    "INTERNAL ERROR: max anticipated collateral cashflow length ";
const char CMO_MSG_INFO_1PERIOD_UNKNOWN[] =
    "CM_PAY_1_PERIOD: User's ocmo_info_1period_fcn returned unknown value.";

namespace {

// The class-tree refreshes of the period: the period's work fields at its start, the shortfall
// amounts after the rules, and the shortfalls with the current balances after the trees.
constexpr int32_t kRefreshAfterShortfalls = CMO_REFRESH_SHORTFALL | CMO_REFRESH_CUR;

// The deal's cash-flow reinvestment setting from which the collection account earns interest.
constexpr int8_t kReinvestmentOn = 5;

// The handle's per-period information callback: (handle, date, period, clock month, phase, 0).
using info_1period_fcn = int (*)(OCMO *, int32_t, int32_t, int32_t, int32_t, int32_t);

// The collection account earns interest.
bool reinvests(cmop deal) { return deal->hdr.cmo_cf_reinv_mode >= kReinvestmentOn; }

} // namespace

bool cm_period_services_built(cmop deal) {
  struct refusal {
    bool declared;
    const char *what;
    const char *name;
  };
  const refusal refusals[] = {
      {cm_credits_cover_groups(deal), "Credit enhancement on collateral groups", "cm_pay_credit_on_collat"},
  };
  for (const refusal &r : refusals)
    if (r.declared) {
      cm_not_supported(deal, r.what, r.name);
      return false;
    }
  return true;
}

namespace {

// The period's checks: the store was sized for no longer vectors than the deal's (unless a
// collateral override sized them), and the store of the run's scenario holds the period.
bool period_checks(cmop deal) {
  const scen_dskio *scen = cm_cur_scen_dskiop(deal);
  const dskiofmt *fmt = scen ? scen->scen_fmts.get() : nullptr;
  const cmo_store_fields &st = deal->store;
  if (st.cf_vectsize > deal->vect_len && st.coll_override_nper == 0)
    cmo_max_cf_vectsize_err(deal, CMO_MSG_MAX_COLLAT_CF_LENGTH, 0, fmt ? fmt->fmt_lastper : 0);
  if (deal->curper >= 0 && fmt && deal->curper <= fmt->fmt_lastper) return true;
  cm_errdieno(deal, CMO_MSG_PAY_1_PERIOD_ILLEGAL_CURPER, deal->curper);
  return false;
}

// Calls the information callback at the phase when the handle asks for it; returns its result
// (0 when not called).
int call_info_1period(cmop deal, int32_t phase) {
  cmo_period_run &pr = cm_period_run(deal);
  const OCMO *h = deal->ocmop;
  if (!h || !h->ocmo_info_1period_fcn || pr.info_suppressed) return 0;
  if (!(h->ocmo_info_1period_flag & phase) || deal->run.class_pv_mode == 2) return 0;
  const auto fcn = reinterpret_cast<info_1period_fcn>(h->ocmo_info_1period_fcn);
  const int32_t month = cm_clock_month(deal);
  pr.info_1period_date = deal->curdate;
  pr.info_1period_phase = phase;
  int result = 0;
  cm_call_user_callback(deal, [&] {
    result = fcn(deal->ocmop, deal->curdate, deal->curper, month, phase, 0);
  });
  pr.info_1period_date = 0;
  pr.info_1period_phase = 0;
  return result;
}

// The main rule list, whose first rule every section run starts from.
payrule *main_rules(cmop deal) {
  const paysect *main = deal->items.rules.main;
  return main ? main->ps_blocks : nullptr;
}

// A deal balance below it counts as paid down.
constexpr double kBalancePaidDown = 0.0005;

// The optional-redemption stop mask's bits the posting's answer reads and sets.
constexpr int32_t kMaskPaymentsGoOn = 2;
constexpr int32_t kMaskDealEnded = 8;

// The period's entry of the collections' report action, when the waterfall report keeps one.
void book_collected(cmop deal, double amount) {
  cm_add_wtr_amount(deal, cm_access_impwtr_action(deal, CMO_IMPWTR_COLLAT, 0, nullptr), amount);
}

// The ground group's collateral cash of the period joins the deal's cash.
void collect_cash(cmop deal, int32_t collatper) {
  group *g0 = deal->top_groupno >= 0 && deal->v_groups ? deal->v_groups[0] : nullptr;
  if (!g0) {
    cm_group_errdieno(deal, 0);
    return;
  }
  const mb &m = g0->run.gp_mb;
  double collected = m.mb_vcashflow ? m.mb_vcashflow[collatper] : 0.0;
  if (deal->servfee_in_cash) collected += cm_coll_serv_fee(deal, 0, 1, 0);
  deal->coll_cash_total = collected;
  deal->items.rules.run.cmo_deal_cash += collected;
  book_collected(deal, collected);
}

// The groups' loan status moves on a period; the period is noted.
void update_loanstat(cmop deal) {
  cm_update_group_loanstat(deal);
  cm_period_run(deal).loanstat_curper = deal->curper;
}

// DEFINE SETTINGS ZZZTMP_AVG_COLL_USED_IN_BLOCKSTAGE_WHEN: the groups' loan status moves on
// before the block stages, which may read it.
bool loanstat_early(cmop deal) { return deal->settings.zzztmp_avg_coll_used_in_blockstage_when != 0; }

// The collection step: the bond amortisation rules on the period's collateral, the interest
// shortfalls, the account's interest on its balance, the credits' start of the period, the
// master-trust fees out of the groups' collections, the holdbacks, the period's collateral cash
// and the interest it earns for the days it waits, whose income the groups then share. The cash
// a run starts with is reported as collected in its first period.
void collection(cmop deal, int32_t collatper) {
  cmo_rule_run &run = deal->items.rules.run;
  cm_handle_bondam_rules(deal, 2);
  if (deal->curper == deal->clock.startper && run.cmo_deal_cash > 0.0)
    book_collected(deal, run.cmo_deal_cash);
  if (deal->intshort_mode) cm_handle_interest_shortfalls(deal);
  write_debt_service_crec(deal);
  const bool earns = reinvests(deal);
  double daily = 0.0;
  if (earns) collection_acct_earns_interest1(deal, cm_get_cashflow_reinv_rate(deal, &daily));
  cm_credits_at_period_start(deal);
  cm_calc_coll_masttrust_addl_fee(deal, 0);
  if (deal->cmo_holdbacks_on) cm_handle_account_holdbacks(deal);
  collect_cash(deal, collatper);
  // What earns is the collected cash, as much of it as the account holds.
  const double held = std::max(run.cmo_deal_cash, 0.0);
  if (earns) {
    collection_acct_earns_interest2(deal, daily, std::clamp(deal->coll_cash_total, 0.0, held));
    cm_calc_group_cfreinv(deal);
  }
  cmo_period_run &pr = cm_period_run(deal);
  pr.cash_after_collection = run.cmo_deal_cash;
  std::vector<double> &expenses_paid = pr.expenses.cmo_exp_paid_v;
  if (deal->curper >= 0 && static_cast<size_t>(deal->curper) < expenses_paid.size())
    expenses_paid[static_cast<size_t>(deal->curper)] = 0.0;
  cm_reset_credit_rule_paid(deal);
  if (deal->losses_flag && !loanstat_early(deal)) update_loanstat(deal);
}

// An optional redemption executed in this period, before the payment rules, makes it the
// holdbacks' clean-up period after the cash was collected: what they still held and now release
// into the ground group joins the period's cash, reported as collected.
void release_holdbacks_for_redemption(cmop deal, int32_t collatper) {
  const group *g0 = deal->top_groupno >= 0 && deal->v_groups ? deal->v_groups[0] : nullptr;
  const double *cash = g0 ? g0->run.gp_mb.mb_vcashflow : nullptr;
  if (!cash) return;
  const double before = cash[collatper];
  cm_cleanup_release_account_holdbacks(deal);
  cmo_rule_run &run = deal->items.rules.run;
  const double released = cash[collatper] - before;
  run.cmo_deal_cash += released;
  book_collected(deal, released);
  cm_period_run(deal).cash_after_collection = run.cmo_deal_cash;
}

// The run's last period moves one period on while a deal that does not pay monthly still has
// collateral terms to run, bounded by the store's last period. The closing-schedule case keeps
// its last period.
void extend_nonmonthly_run(cmop deal) {
  cmo_clock &c = deal->clock;
  if (deal->curper < c.endper || deal->closing_sched_flag) return;
  if (c.clock_months == 1 && !c.has_nonmonthly_blocks) return;
  if (cm_calc_nonmonthly_remterm_ext(deal, c.endper, 1) <= 0) return;
  ++c.endper;
  const scen_dskio *scen = cm_cur_scen_dskiop(deal);
  const dskiofmt *fmt = scen ? scen->scen_fmts.get() : nullptr;
  if (fmt && fmt->fmt_lastper > 0 && c.endper > fmt->fmt_lastper) c.endper = fmt->fmt_lastper;
}

// Pseudo classes stand outside the class trees; those that are not INFO classes take their
// blocks' shortfalls of the period beside the trees.
bool pseudo_shortfall_class(const cmo_class *c) {
  return c->class_nsub == 0 && (c->class_role_bits & CMO_CLASS_PSEUDO) &&
         c->class_pseudo_kind != CMO_CLASS_PSEUDO_INFO;
}

// The class trees' shortfalls of the period, then the pseudo classes', then the refresh of their
// amounts.
void shortfall_trees(cmop deal) {
  const cmo_items &it = deal->items;
  for (int32_t i = 0; i < it.cmo_ntop_classes; ++i)
    if (it.cmo_vtop_classes[i]) calc_shortfalls_tree(deal, it.cmo_vtop_classes[i]);
  for (classp c = it.cmo_classp_list; c; c = c->class_next)
    if (pseudo_shortfall_class(c)) calc_shortfalls_class(deal, c, 1);
  cm_refresh_class_trees(deal, nullptr, kRefreshAfterShortfalls);
}

// The NEGAM that a class at the bottom of a class tree was given and could not pass to its
// blocks is reported, as a check of the error-check level, while the deal still has bonds.
void check_undistributed_negam(cmop deal) {
  const int32_t level = deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE;
  if (deal->paid_down_date || deal->items.rules.run.pay.cmo_deal_bal < kBalancePaidDown) return;
  if (!cm_errchk_applies(deal, level)) return;
  const double limit = cm_deal_tolerance(deal, CMO_TOL_NEGAM) + 1.0;
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    if (c->class_nsub != 0 || (c->class_role_bits & CMO_CLASS_PSEUDO)) continue;
    if (c->class_negam_avail > limit)
      cm_graded_errdief(deal, level, CMO_MSG_NEGAM_LEFT, deal->deal_name.c_str(),
                        cm_longname(&c->class_name), c->class_negam_avail,
                        static_cast<long>(deal->curdate));
  }
}

// Every hedge's legs carry what they left unpaid in the period.
void carry_hedge_shortfalls(cmop deal) {
  for (hedge *h = deal->items.records.hedges; h; h = h->hg_next) cm_calc_hedge_shortfall(deal, h);
}

// Blocks that pay interest off the deal's frequency are paid it in a month without payment
// rules before the month's section; with their shortfalls earning interest, the class trees take
// the interest on shortfalls and refresh their shortfall amounts.
void pay_offfreq_interest(cmop deal, const cm_period_services &s) {
  const int32_t offfreq = cm_period_run(deal).offfreq_blocks;
  if (!offfreq) return;
  s.pay_blocks_int(deal, 1);
  if (!(offfreq & CMO_OFFFREQ_SHORTFALLS_EARN) || !deal->items.cmo_root_classp) return;
  cm_shortfalls_earnint(deal);
  cm_refresh_class_trees(deal, nullptr, CMO_REFRESH_SHORTFALL);
}

// The non-payment month: the monthly expenses, the non-payment-month section when the deal names
// one (with the off-frequency blocks' interest first), else the support figures and the special
// redemption; the IRR balance resets, the hedges'
// shortfalls and a reset forecast of the month; then the posting, whose answer does not end the
// run.
void non_payment_month(cmop deal, const cm_period_services &s) {
  cm_period_run(deal).int_paid_phase = 1;
  cm_pay_period_expenses(deal, CMO_EXPENSES_NON_PAYRULE);
  const std::string &section = deal->items.rules.payrule_section_non_paymonth;
  if (section.empty()) {
    cm_calc_support_info(deal);
    cm_pay_special_redemption(deal);
  } else {
    if (cm_dbg_window_open(deal))
      cm_rule_trace(deal,
                    "\n\n\n==== CLOCK MONTH# %d  @ %ld (Curper %d)   %s \n     (Non-Payment Month) \n",
                    cm_clock_month(deal), static_cast<long>(deal->curdate), deal->curper,
                    deal->deal_name.c_str());
    pay_offfreq_interest(deal, s);
    s.pay_block_princ(deal, 1, section.c_str(), main_rules(deal));
    if (deal->losses_flag) {
      cm_writedown_losses(deal, 0);
      write_debt_service_wrec(deal);
    }
    cm_calc_pb_optimal_intpay_on_reduced_bal(deal);
    if (deal->items.cmo_root_classp) shortfall_trees(deal);
  }
  if (deal->intstep.irr_resets) cm_check_irrbal_resets(deal);
  carry_hedge_shortfalls(deal);
  if (deal->cmo_drf_list) cm_handle_possible_deal_reset(deal);
  s.pay_tranches(deal);
}

// The purchase cash that a replacement list of a purchase held back (RBC_HOLD) goes back to the
// deal's cash at the end of a payment month. Cash held in a month without payment rules waits
// for the end of the next payment month: nothing clears it before it is given back, so that no
// held cash is lost between periods. The groups keep their running totals of what was held.
void give_back_held_cash(cmop deal) {
  cmo_trading_state *trading = cm_period_run(deal).trading.get();
  if (!trading || !trading->cmo_hold_flag) return;
  deal->items.rules.run.cmo_deal_cash += trading->cmo_held_cash;
  trading->cmo_held_cash = 0.0;
}

// The payment month's end once its posting let the month go on: the whole-loan balance check when
// the rules armed it, the groups' accumulated reinvestment income, the due account's payback of
// the month and the held purchase cash.
void close_payment_month(cmop deal) {
  if (cm_period_run(deal).wl_bal_check) cm_check_wl_bals(deal);
  cm_clear_group_reinv_accum(deal);
  cm_period_run(deal).optr.due_acct_paid = 0.0;
  give_back_held_cash(deal);
}

// The posting's answer at the end of a payment month: 1 the run ends after the month; with
// `remembered` the run ends after the month, which is closed first; 0 the run goes on. A
// posting that found the collateral paid down marks the deal ended in the stop mask.
int32_t payment_month_stop(cmop deal, int32_t posted, bool &remembered) {
  if (posted == 0) return 0;
  int32_t &mask = cm_period_run(deal).optr.optr_stop_mask;
  if (mask == 0) return 1;
  if (posted == CMO_POSTED_COLLAT_PAIDDOWN) mask |= kMaskDealEnded;
  if ((mask & kMaskDealEnded) || !(mask & kMaskPaymentsGoOn)) return 1;
  remembered = true;
  return 0;
}

// The payment month: the expenses paid first, the debug report, interest to blocks with the
// interest on carried shortfalls, the non-supported interest shortfalls, the period's other
// expenses, the bond-value cover and the crossover, the main rules, the period's loss
// writedowns, the shortfall trees with their checks, the credits' excess draws, the hedges'
// shortfalls, a reset forecast of the month and the posting. Returns 1 when the run ends after
// the month (see payment_month_stop).
int32_t payment_month(cmop deal, const cm_period_services &s, bool &remembered) {
  cm_pay_period_expenses(deal, CMO_EXPENSES_BEFORE_INTEREST);
  s.get_pda(deal);
  cm_period_run(deal).int_paid_phase = 1;
  s.pay_blocks_int(deal, 0);
  const bool tree = deal->items.cmo_root_classp != nullptr;
  if (tree) cm_shortfalls_earnint(deal);
  if (cm_intshort_period(deal, deal->clock.collatper)) cm_allocate_nsints_to_classes(deal);
  cm_pay_period_expenses(deal, CMO_EXPENSES_AFTER_INTEREST);
  cm_check_bond_value_cover(deal);
  cm_check_crossover(deal);
  s.pay_block_princ(deal, 1, nullptr, main_rules(deal));
  if (deal->losses_flag) {
    cm_writedown_losses(deal, 1);
    write_debt_service_wrec(deal);
  }
  cm_calc_pb_optimal_intpay_on_reduced_bal(deal);
  if (tree) {
    shortfall_trees(deal);
    if (deal->losses_flag && cm_deal_tolerance(deal, CMO_TOL_WATERFALL_CASH_ROUNDING) > 0.0)
      cm_possible_rounding_shortfalls(deal);
    check_undistributed_negam(deal);
    cm_validate_combine_class_bal(deal, 0);
  }
  if (deal->items.credit.cmo_has_cred_rounding) cm_payout_roundings(deal);
  cm_credits_after_rules(deal);
  carry_hedge_shortfalls(deal);
  if (deal->cmo_drf_list) cm_handle_possible_deal_reset(deal);
  const int32_t stop = payment_month_stop(deal, s.pay_tranches(deal), remembered);
  if (!stop) close_payment_month(deal);
  return stop;
}

// The last section of a payment-rule period, and its posting.
void last_payrules(cmop deal, const cm_period_services &s, int32_t payrule_period) {
  const std::string &section = deal->items.rules.payrule_section_last_payrules;
  if (section.empty() || cm_period_run(deal).onlycollat || !payrule_period) return;
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "\n\n---- Starting LAST_PAYRULES: \"%s\" ------\n", section.c_str());
  s.pay_block_princ(deal, 0, section.c_str(), main_rules(deal));
  s.pay_tranches(deal);
}

// The period's start: the blocks' flags, the last special redemption's amounts taken off their
// period credits, the period's income, interest phase and payback of the due account at 0, the
// triggers not evaluated yet, the deal balance kept and the class trees' period fields cleared.
void start_period(cmop deal, const cm_period_services &s) {
  cmo_period_run &pr = cm_period_run(deal);
  s.init_block_flags(deal);
  cm_drop_special_redemption_credits(deal);
  deal->reinv_income = 0.0;
  pr.int_paid_phase = 0;
  pr.info_suppressed = 0;
  pr.optr.due_acct_paid_per = 0.0;
  cm_reset_triggers_curper(deal, 0, nullptr);
  if (deal->curper >= 0 && static_cast<size_t>(deal->curper) < pr.deal_bal_v.size())
    pr.deal_bal_v[deal->curper] = deal->items.rules.run.pay.cmo_deal_bal;
  if (!pr.onlycollat) cm_refresh_class_trees(deal, nullptr, CMO_REFRESH_PERIOD);
}

// What is owed back to the principal holdback account is paid back before the period's cash is
// collected, as far as the account holds it; the rest stays owed.
void payback_due_account(cmop deal) {
  cmo_optredeem_run &optr = cm_period_run(deal).optr;
  if (optr.due_acct_bal <= 0.0) return;
  const double paid = cm_payback_due_account(deal, OCMO_ACCOUNT_PRINCIPAL, optr.due_acct_bal);
  optr.due_acct_paid_per = paid;
  optr.due_acct_paid += paid;
  optr.due_acct_bal -= paid;
}

// Blocks with stages or INTPAY_WHEN conditions give the stage passes something to do.
bool has_stage_work(cmop deal) {
  return deal->blocks.cmo_has_nextstage || deal->blocks.cmo_has_intpay_when;
}

// The trial stage pass at a period's start, for deals whose features need the period's stages
// before its collateral is taken: worked out on the period's collateral period, with the
// triggers' values saved around it and put back, and with the blocks' interest computed again
// afterwards, so that the real pass finds the period as it was; each block's stage mark is left
// for the real pass, which cuts what the trial added.
void trial_stage_pass(cmop deal, cm_stage_marks &marks) {
  const cm_restore_on_exit<int32_t> kept(deal->clock.collatper,
                                          deal->curper - deal->clock.startper + 1);
  trig_save_curval_list *saved = cm_alloc_trig_save_curval_listp(deal);
  cm_reset_triggers_curper(deal, 1, saved);
  cm_set_blocks_stages_and_intpay_when(deal, 1, &marks);
  cmo_reset_definevar_flags(deal, CMO_STICKY_FORGET);
  cm_reset_triggers_curper(deal, 2, saved);
  cm_free_trig_save_curval_listp(deal, &saved);
  cm_reset_blocks_curper(deal);
}

// The second stage pass, after the redemptions before the payment rules, for deals whose
// features need it: the STICKY define-variables' values of the pass are pushed and forgotten
// before it and popped after it, so that the pass leaves them as they were.
void stage_repass(cmop deal) {
  cmo_reset_definevar_flags(deal, CMO_STICKY_PUSH | CMO_STICKY_FORGET);
  cm_set_blocks_stages_and_intpay_when(deal, 0, nullptr);
  cmo_reset_definevar_flags(deal, CMO_STICKY_POP);
}

// A deal whose EXPORT define-variables are imported by a parent keeps each one's value of the
// period, which the parent reads period by period.
void record_export_values(cmop deal) {
  const int32_t mode = cm_period_run(deal).symvar_import_mode;
  if (mode != 2 && mode != 3) return;
  const int32_t per = deal->curper;
  if (per < 0 || per >= CMO_EXPORT_VECT_LEN) return;
  for (definevar *dv = deal->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_EXPORT && dv->formula && dv->vvals)
      dv->vvals[per] = cm_eval_expr(deal, dv->formula);
}

// The redemptions before the payment rules, the redemption period's holdbacks and the month's
// branch; then the redemptions after the rules. Returns 1 when the run ends after the period.
int32_t pay_collected_period(cmop deal, const cm_period_services &s, int32_t collatper,
                             int32_t payrule_period) {
  // A redemption that ends the payments goes straight on to the redemptions after them.
  const int32_t redeem_per = deal->clock.optredeem_per;
  bool remembered = false;
  const int32_t redeemed_before = cm_optredeems_phase(deal, 1, remembered);
  int32_t stop = 0;
  if (!redeemed_before) {
    if (cm_period_run(deal).stage_repass && has_stage_work(deal)) stage_repass(deal);
    cm_optredeem_period_start(deal, redeem_per);
    if (deal->cmo_holdbacks_on && deal->clock.optredeem_per == deal->curper &&
        redeem_per != deal->curper)
      release_holdbacks_for_redemption(deal, collatper);
    if (reinvests(deal)) collection_acct_earns_interest3(deal);
    if (deal->cmo_ledger_xfer) cm_handle_ledger_xfer_fcast(deal, CM_LXF_PERIOD_START);
    call_info_1period(deal, OCMOINFO_1PER_WHEN_COLLECTED);
    extend_nonmonthly_run(deal);
    if (payrule_period)
      stop = payment_month(deal, s, remembered);
    else
      non_payment_month(deal, s);
  }
  const int32_t redeemed = cm_optredeems_phase(deal, 0, remembered) || redeemed_before;
  // A stop of the payment month ends the run, so does a redemption that ends the payments or a
  // redemption or posting stop after which the period went on; the end of the run's periods
  // does too.
  return stop || redeemed || remembered || deal->curper >= deal->clock.endper;
}

} // namespace

int32_t cm_pay_1_period(cmop deal) {
  const cm_period_services &s = cm_deal_period_services(deal);
  cmo_period_run &pr = cm_period_run(deal);
  if (deal->store.pay_tranches_where != CMO_PAY_TRANCHES_NOWHERE && !period_checks(deal)) return 1;
  start_period(deal, s);
  const cmo_clock &c = deal->clock;
  if (c.paiddown_cdu_date && c.paiddown_cdu_date <= c.latest_cdu_date) return 1;
  // The CCP holdback's replay of a period tells the caller nothing of it.
  if (deal->cmo_ccphb && cm_handle_ccp_holdback(deal, CM_CCPHB_PERIOD_START, nullptr) ==
                             CM_CCPHB_IS_REPLAY)
    pr.info_suppressed = 1;
  cm_stage_marks marks;
  if (pr.stage_prepass && has_stage_work(deal)) trial_stage_pass(deal, marks);
  if (pr.optr.optr_todo_pending) cm_handle_possible_optr_todo_date(deal);
  pr.lastpay_curper = deal->curper;
  const int32_t collatper = get_collatper(deal);
  if (!pr.onlycollat) cm_calc_class_pvcfs(deal);
  int32_t redeemed_end = 0;
  if (cm_optredeem_skip_period(deal, redeemed_end)) return redeemed_end;
  if (deal->losses_flag && loanstat_early(deal)) update_loanstat(deal);
  cm_set_blocks_stages_and_intpay_when(deal, 0, marks.empty() ? nullptr : &marks);
  payback_due_account(deal);
  call_info_1period(deal, OCMOINFO_1PER_WHEN_BEFORE_RULES);
  int32_t stop = 0;
  if (pr.onlycollat) {
    s.pay_tranches(deal);
    stop = deal->curper >= deal->clock.endper;
    cm_eval_triggers_left(deal);
  } else {
    collection(deal, collatper);
    const int32_t payrule_period = cm_is_payrule_per(deal, deal->curper, nullptr);
    stop = pay_collected_period(deal, s, collatper, payrule_period);
    cm_eval_triggers_left(deal);
    last_payrules(deal, s, payrule_period);
  }
  if (deal->store.first_period_run)
    cm_recalc_coupons_info(deal, 1);
  else if (cm_exchange_check_on(deal))
    cm_check_exchange_cf(deal);
  // Promissory-note groups, whose collateral are notes of the deal's own tranches, are rebuilt
  // from those tranches at the end of every period.
  if (deal->grp.cmo_note_group_mode == 1) {
    cm_update_pnote_group_cfs(deal);
    deal->syms.pnote_cf_updated = 1;
  }
  record_export_values(deal);
  if (deal->cmo_ledger_xfer) cm_handle_ledger_xfer_fcast(deal, CM_LXF_PERIOD_END);
  if (deal->cmo_ccphb) {
    const int held = cm_handle_ccp_holdback(deal, CM_CCPHB_PERIOD_END, nullptr);
    if (held == CM_CCPHB_RUN_ENDS) return 1;
    if (held == CM_CCPHB_REPLAY_ENDS) pr.info_suppressed = 0;
  }
  const int result = call_info_1period(deal, OCMOINFO_1PER_WHEN_END);
  if (result == 1)
    stop = 1;
  else if (result != 0)
    cm_errdie(deal, 0, nullptr, CMO_MSG_INFO_1PERIOD_UNKNOWN, "", "");
  cm_move_intpay_when_accr_starts(deal);
  if (!stop) cm_save_prev_per(deal);
  deal->syms.pnote_cf_updated = 0;
  return stop;
}
