// Run initialisation and the status reset (see run_init.h).
//
// The rule kept throughout: every value that a period of the run changes is either zeroed here
// or restored from the selected start set, so that every run of a deal with the same settings
// begins from the same state.
#include "payment/period/run_init.h"

#include <algorithm>

#include "clock/block_dates.h"
#include "clock/clock_setup.h"
#include "clock/deal_clock.h"
#include "clock/tranche_balances.h"
#include "collateral/groups/period_cleanup.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/class_refresh_masks.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/definevar.h"
#include "deal/items/definevar_sticky.h"
#include "deal/items/expenses.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/group_record.h"
#include "deal/items/hedges.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/stdvar_lists.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/enhancement/collection_interest.h"
#include "payment/enhancement/expenses.h"
#include "payment/forecasts/ledger_transfer.h"
#include "payment/holdbacks/holdback_period.h"
#include "payment/period/debt_service_report.h"
#include "payment/period/group_loan_status.h"
#include "payment/period/known_cashflows.h"
#include "payment/trading/trading_state.h"
#include "payment/period/period_services.h"
#include "payment/redemption/optredeem_period.h"
#include "payment/stages/block_stage_passes.h"
#include "payment/support/class_tree_refresh.h"
#include "parser/front/number_or_expr.h"
#include "payment/writedowns/writedown_state.h"
#include "symbols/collateral/shiftint_fraction.h"
#include "symbols/functions/symvar_values.h"
#include "symbols/functions/trigger_eval.h"

const char CMO_MSG_VALINSCHED_NO_DATES[] = "VALINSCHED: No date entries in a schedule";

namespace {

// The class-tree refresh of the status reset (43 = 1 + 2 + 8 + 32): original and current
// balances, the period's work fields and the shortfall amounts.
constexpr int32_t kInitRefreshMask =
    CMO_REFRESH_ORIG | CMO_REFRESH_CUR | CMO_REFRESH_PERIOD | CMO_REFRESH_SHORTFALL;

// The entries a per-period vector has beyond the deal's periods.
constexpr int32_t kVectorRoom = 21;

// The latest-update start set is used when an update file was applied.
bool from_latest_update(cmop deal) { return deal->clock.has_cdu_files != 0; }

// A balance from a factor: the factor times the original balance, or the factor itself for a
// block whose original balance is below 0.0005.
double factor_balance(const block *b, double factor) {
  return b->blk_origbal < CMO_PAIDDOWN_THRESHOLD ? factor : factor * b->blk_origbal;
}

// The stages and INTPAY_WHEN results of a block at run start; the settlement coupon of floating
// blocks is not built yet. A run refuses it; the status reset after parsing leaves it as the
// parse made it, so that such deals still open.
void init_block_features(cmop deal, blkp b, int32_t known) {
  if (!known) return;
  cm_init_block_stages_for_run(deal, b, known);
  if (b->blk_float && deal->use_vindex0)
    cm_not_supported(deal, "Settlement coupon of floating blocks", "cm_get_block_known_coupon");
}

// A block's accumulated shortfalls and writedown balance of the start set: none from the deal
// file; the latest update's shortfalls, its writedown balance being the PRINCIPAL_LOSS one.
void restore_block_shortfalls(blkp b, bool lu) {
  if (!lu) {
    std::fill(std::begin(b->blk_accum_shortfall), std::end(b->blk_accum_shortfall), 0.0);
    b->blk_wdbal = 0.0;
    return;
  }
  std::copy(std::begin(b->blk_latest_shortfall), std::end(b->blk_latest_shortfall),
            b->blk_accum_shortfall);
  b->blk_wdbal = b->blk_latest_shortfall[CMO_SHORTFALL_PRINCIPAL_LOSS];
}

// A block's coupon and the coupon its PREV limits refer to, of the start set: a floater that
// does not reset in the run's first period pays the coupon it starts with.
void restore_block_coupons(blkp b, bool lu) {
  b->blk_curcpn = lu ? b->blk_latest_cpn : b->blk_start_cpn;
  b->blk_prev_cpn = lu ? b->blk_latest_prev_cpn : b->blk_start_prev_cpn;
}

// The dates of a block's first principal payment: a date after the run's start was set by an
// earlier run, which starts again with no principal paid.
void restore_block_principal_dates(cmop deal, blkp b) {
  if (b->blk_princpmt_date > deal->curdate) b->blk_princpmt_date = CMO_ALL_PERIODS_DATE;
  if (b->blk_princ_start_date > deal->curdate) b->blk_princ_start_date = CMO_ALL_PERIODS_DATE;
}

// Blocks: the balances, begin balances, coupons, accumulated shortfalls and paying-down states
// of the start set. The balances of every block are restored before the notional balances, so
// that a notional balance computed from other blocks sees restored balances.
void restore_blocks(cmop deal) {
  const bool lu = from_latest_update(deal);
  cm_clear_writedown_state(deal);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    b->blk_curbal = factor_balance(b, lu ? b->blk_latest_factor : b->blk_factor);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    b->blk_notional_bal =
        b->blk_notional ? cm_notional_blkbal2(deal, b, 1, 1, 0, -1) : b->blk_curbal;
    b->blk_begbal = b->blk_curbal;
    // The balance a delayed interest balance lags to lies before the run: the start balance
    // stands for it, where the interest balance would otherwise hold what the parse or an
    // earlier run left (0 once the block was paid off). A notional block accrues on its
    // notional, not on its face balance: the start notional (the current balance for a block
    // that is not notional).
    if (b->blk_intbal_delay == 1) b->blk_accr_bal = b->blk_notional_bal;
    b->blk_paydown_state = CMO_PAYDOWN_NOT;
    restore_block_coupons(b, lu);
    restore_block_shortfalls(b, lu);
    restore_block_principal_dates(deal, b);
  }
  deal->items.rules.run.pay.n_blocks_paying = 0;
}

// Groups: the loss, liquidation and default totals that the collateral periods accumulate
// start from the latest update's values (0 in a run from the deal file), so that a second run
// does not go on from where the first one left them.
void restore_group_loss_totals(cmop deal) {
  const bool lu = from_latest_update(deal);
  for (int32_t n = 0; deal->v_groups && n <= deal->top_groupno; ++n) {
    group *g = deal->v_groups[n];
    if (!g) continue;
    g->gp_loss_accum = lu ? g->gp_start_loss_accum : 0.0;
    g->gp_hazard_loss_accum = lu ? g->gp_start_loss_kind_accum[0] : 0.0;
    g->gp_bankrupt_loss_accum = lu ? g->gp_start_loss_kind_accum[1] : 0.0;
    g->gp_fraud_loss_accum = lu ? g->gp_start_loss_kind_accum[2] : 0.0;
    g->gp_liquidate_accum = lu ? g->gp_start_liquidate_accum : 0.0;
    g->gp_default_accum = lu ? g->gp_start_default_accum : 0.0;
  }
}

// The scale fraction of a tranche: its TR_SCALE_PCT standardized variable's current value,
// held within the variable's range list, as a fraction (95 is 0.95); 1.0 for a tranche without
// one. A variable counts when it is tied to a symbol variable.
double tranche_scale_fraction(cmop deal, const tranche *t) {
  for (const definevar *v = deal->cmo_standardvars; v; v = v->next_std) {
    if (!(v->std_flags & CMO_STD_TR_SCALE_PCT) || v->tranche != t->t_trno) continue;
    const symvar *e = v->symvar_slot > 0 ? cm_symvar_entry(deal, v->symvar_slot) : nullptr;
    if (!e) continue;
    return cm_apply_stdvar_range_list(v->dv_ranges, e->sv_value) * 0.01;
  }
  return 1.0;
}

// Tranches: the period markers of a run with known periods and the scale fractions. A
// tranche's results run from its first period of cash flows, never before the run's first
// period: a deal without update files has no settle period worked out for its tranches, whose
// results then start with the run.
void reset_tranches(cmop deal, int32_t known) {
  if (!known) return;
  const int32_t startper = std::max(deal->clock.startper, 0);
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
    m = cm_tranche_period_marks{};
    m.first_payper = static_cast<uint16_t>(std::max<int32_t>(t->t_settle_per, startper));
    if (deal->cmo_has_tr_scale_pct) m.scale_fraction = tranche_scale_fraction(deal, t);
    t->t_entitled_per = m.first_payper;
  }
}

// Schedules: the look-up cursor back to the start and the triggered state cleared; a schedule
// without date entries fails.
void reset_schedules(cmop deal) {
  for (schedp s = deal->items.schedules; s; s = s->s_next) {
    if (s->s_dates.empty()) {
      cm_errdie(deal, 0, nullptr, CMO_MSG_VALINSCHED_NO_DATES, "", "");
      continue;
    }
    s->s_lookup = 0;
    s->sch_triggered = 0;
    s->sch_trigger_kind = 0;
    // A SUBJECT schedule starts from the shortfall the latest update file reports.
    s->sch_shortfall = s->s_shortfall_amount;
    s->sch_subject_clause = nullptr;
  }
}

// Classes: the deal-file set starts the allocation and WDBALINT shortfalls at 0; the
// latest-update set starts the other kinds at 0 and those two at the latest update's amounts.
void reset_classes(cmop deal) {
  const bool lu = from_latest_update(deal);
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k)
      if ((k >= CMO_SHORTFALL_ALLOCATION) != lu) c->class_carried_shortfalls[k] = 0.0;
    if (!lu) continue;
    c->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION] = c->class_latest_shortfalls[0];
    c->class_carried_shortfalls[CMO_SHORTFALL_WDBALINT] = c->class_latest_shortfalls[1];
  }
}

// The deal's run values of the pay actions: no clean-ups counted or made, nothing advanced
// beyond the bond value, and no crossover yet from the deal file; the latest-update set starts
// from that update's crossover date.
void reset_pay_state(cmop deal) {
  cmo_rule_run &run = deal->items.rules.run;
  cmo_pay_state &pay = run.pay;
  pay.cmo_cleanup_count = 0;
  pay.cmo_bv_adjust_total = pay.cmo_bv_advance = pay.cmo_prev_bondval = 0.0;
  run.crossover_date = from_latest_update(deal) ? run.latest_crossover_date : 0;
}

// The deal balance of the start set: the totals of the latest balances, which are the deal
// file's when the deal has no update file.
double start_set_deal_balance(cmop deal) {
  return cmo_calc_bals(deal, CMO_BALS_DEAL_PAIR, CMO_BALS_LATEST_CDU, nullptr, nullptr);
}

// The run starts from the deal balance of the start set: it is the period checks' deal
// balance until the first posting sums the blocks again, and the run-start balance the class
// NEGAM check weighs. The last bond value is that balance too, unless the latest update kept
// a bond value of its own.
void restore_deal_balance(cmop deal, double deal_balance) {
  cmo_pay_state &pay = deal->items.rules.run.pay;
  pay.cmo_deal_bal = deal_balance;
  deal->items.rules.classes.run_start_deal_bal = deal_balance;
  const bool kept = from_latest_update(deal) && pay.cmo_latest_bondval > 0.0;
  pay.cmo_last_bondval = kept ? pay.cmo_latest_bondval : deal_balance;
}

// Symbol variables: each starts from its value of the start set, unless it is one to keep its
// value; a rolling array is filled from its name's slot, its elements through the ring.
void restore_symvars(cmop deal) {
  const bool lu = from_latest_update(deal);
  const int32_t n = deal->symtab.n_symvars;
  for (int32_t slot = 0; slot < n; ++slot) {
    symvar *e = cm_symvar_entry(deal, slot);
    if (!e || e->sv_keep) continue;
    if (e->sv_rolling_base == slot) cm_init_rolling_symvar_array(deal, slot, lu ? 1 : 0);
    else if (!e->sv_rolling_base) e->sv_value = lu ? e->sv_update_value : e->sv_init_value;
  }
}

// Credit enhancements: the run's working amounts and claim buckets cleared, the balance of the
// start set and the payout counted so far.
void reset_credits(cmop deal) {
  const bool lu = from_latest_update(deal);
  cmo_credit_fields &f = deal->items.credit;
  for (int32_t i = 0; i < deal->items.n_credits; ++i) {
    credp cr = deal->items.credits[i];
    if (!cr) continue;
    std::fill(std::begin(cr->cr_run_work), std::end(cr->cr_run_work), 0.0);
    std::fill(std::begin(cr->cr_run_more), std::end(cr->cr_run_more), 0.0);
    for (cbtp b = cr->cr_claim_buckets; b; b = b->cbt_next)
      b->cbt_deferred = b->cbt_deferred_int = b->cbt_new_claim = b->cbt_period_int = 0.0;
    if (f.cmo_vcred_balances)
      f.cmo_vcred_balances[cr->cr_number] = lu ? cr->cr_cdu_starting_balance : cr->cr_starting_balance;
    if (f.cmo_vcred_payouts) f.cmo_vcred_payouts[cr->cr_number] = cr->cr_total_payout_accum;
  }
}

// Expenses: the unpaid amount of the start is what they have due, the run's sums are cleared.
void reset_expenses(cmop deal) {
  for (cmo_expense *e = deal->items.cmo_expenses; e; e = e->exp_next)
    e->exp_unpaid = e->exp_due = e->exp_unpaid_amt_given;
  cm_reset_expense_run(deal);
}

// Hedge legs: the parsed SHORTFALL and a fresh state. A termination leg carries no shortfall
// of a hedge without a termination date, and counts as settled in a hedge with one.
void reset_hedges(cmop deal) {
  for (hedge *h = deal->items.records.hedges; h; h = h->hg_next)
    for (hleg *l = h->hg_legs; l; l = l->hl_next) {
      l->hleg_shortfall = l->hl_shortfall;
      l->hleg_state = 0;
      if (l->hl_role != CMO_HLEG_TERMINATION) continue;
      if (!h->hg_termination_date) l->hleg_shortfall = 0.0;
      else l->hleg_state = CMO_HLEG_TERM_SETTLED;
    }
}

// A child deal keeps its deal balance of every period of the run (one spare period for a run
// that the period step extends by one), which its parents read at their own periods; any other
// deal keeps none.
void keep_deal_balance_by_period(cmop deal, cmo_period_run &pr) {
  const bool backs_parent = deal->parent || !deal->parents.empty();
  if (backs_parent && deal->clock.endper >= 0)
    pr.deal_bal_v.assign(static_cast<size_t>(deal->clock.endper) + 2, 0.0);
  else
    pr.deal_bal_v.clear();
}

// The ground group: group 0 must exist; the period cash starts at 0.
void check_ground_group(cmop deal) {
  if (deal->top_groupno < 0 || !deal->v_groups || !deal->v_groups[0]) cm_group_errdieno(deal, 0);
  deal->items.rules.run.cmo_deal_cash = 0.0;
}

// The waterfall report's period entries: every run starts them afresh. The vectors of the last
// run are released; when the caller has the report switched on, every action gets a zeroed
// amount per period and, when it has a from list (the balance it pays from is reported), a
// from-balance per period at the unset marker, which the period's largest from-amount replaces.
// The vectors have the deal's vector room, so every period of the run has its entry.
void alloc_waterfall_vectors(cmop deal, const OCMO *h) {
  const bool on = h->ocmo_waterfall_report && h->ocmo_waterfall_report->ocmowtrc_report_on;
  const int64_t room = static_cast<int64_t>(deal->vect_len) + kVectorRoom;
  for (wtrap *a = deal->items.rules.wtr.actions; a; a = a->next) {
    cmo_release(deal, a->amounts);
    cmo_release(deal, a->from_bals);
    if (!on) continue;
    a->amounts = cmo_alloc_vector<double>(deal, room);
    if (!a->from_list) continue;
    a->from_bals = cmo_alloc_vector<double>(deal, room);
    if (a->from_bals) std::fill_n(a->from_bals, room, CMO_UNSET_AMOUNT);
  }
}

// The run's waterfall-report vectors, and the debt-service report, opened when the caller
// selects it for scenario 0 of a deal that pays through classes.
void check_reports(cmop deal) {
  const OCMO *h = deal->ocmop;
  if (!h) return;
  alloc_waterfall_vectors(deal, h);
  if (h->ocmo_select_ocmot_vect_default == CMO_DEBT_SERVICE_REPORT_MODE &&
      deal->items.cmo_nclasses > 0 && deal->store.ith_scen == 0)
    cm_open_debt_service_report(deal);
}

} // namespace

void cm_init_rolling_symvar_array(cmop deal, int32_t first, int32_t use_latest_update) {
  const symvar *head = cm_symvar_entry(deal, first);
  if (!head) return;
  const int32_t last = first + head->sv_array_len;
  const auto start_value = [&](int32_t slot) {
    const symvar *e = cm_symvar_entry(deal, slot);
    return use_latest_update ? e->sv_update_value : e->sv_init_value;
  };
  // Slot first + k stands for the period k before the one ahead of the run's first; periods
  // before the issue update's take the value the array had at issue.
  const int32_t before = deal->clock.startper - 1;
  const int32_t issue_per = cm_deal_paydate_to_curper(
      deal, cm_cdu_date_to_deal_paydate(deal, deal->clock.issue_cdu_date));
  const int32_t issue_slot = before - issue_per + first;
  double fill = 0.0;
  if (issue_slot >= first && issue_slot <= last && start_value(issue_slot) != CMO_UNSET_VALUE)
    fill = start_value(issue_slot);
  double older = 0.0;
  for (int32_t k = last; k >= first; --k) {
    double v = fill;
    if (before - (k - first) >= issue_per) {
      v = start_value(k);
      if (v == CMO_UNSET_VALUE) v = older;
    }
    older = v;
    cm_symvar_entry(deal, cm_translate_rolling_array(deal, k, before))->sv_value = v;
  }
}

void cm_init_status(cmop deal, int32_t known) {
  cmo_rule_run &run = deal->items.rules.run;
  run.cmo_bv = run.cmo_accrual = run.cmo_spread = run.cmo_from_amt = 0.0;
  reset_pay_state(deal);
  cmo_period_run &pr = cm_period_run(deal);
  pr.int_paid_phase = 0;
  pr.lastpay_curper = deal->clock.startper - 1;
  keep_deal_balance_by_period(deal, pr);
  cm_cleanup_all_grp_intshort(deal, -1);
  if (known) deal->store.last_stored_per = 0;
  cmo_reset_definevar_flags(deal, 1);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) init_block_features(deal, b, known);
  if (known && deal->items.irrs) cm_not_supported(deal, "IRR records at run start", "cm_init_status");
  reset_tranches(deal, known);
  cm_optredeem_init_run(deal);
  reset_schedules(deal);
  cm_shiftint_run_start(deal);
  reset_credits(deal);
  reset_hedges(deal);
  check_ground_group(deal);
  restore_blocks(deal);
  restore_group_loss_totals(deal);
  reset_classes(deal);
  restore_symvars(deal);
  reset_expenses(deal);
  cm_reset_collection_account(deal);
  cm_init_group_loanstat(deal, known && from_latest_update(deal));
  if (deal->cmo_holdbacks_on) cm_init_holdback_status(deal);
  cm_handle_ledger_xfer_fcast(deal, CM_LXF_RUN_START);
  cm_seed_triggers_for_run(deal);
  cm_deal_period_services(deal).init_block_flags(deal);
  restore_deal_balance(deal, start_set_deal_balance(deal));
  cm_refresh_class_trees(deal, nullptr, kInitRefreshMask);
  cm_refresh_group_tree(deal, 0, -1, nullptr, nullptr, nullptr);
  cmo_reset_definevar_flags(deal, 1);
}

void cm_payinit(cmop deal, int32_t known) {
  cm_reset_intpay_when_accr_starts(deal);
  deal->clock.run_per = 0;
  cm_trading_run_reset(deal);
  cm_date0(deal);
  cm_init_status(deal, known);
  if (known)
    cm_init_known_cfs(deal);
  else
    cm_next_month(deal);
  cm_date1(deal);
  if (known) check_reports(deal);
}
