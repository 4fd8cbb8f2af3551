#include "payment/posting/pay_tranches.h"

#include <algorithm>
#include <cmath>

#include "clock/deal_clock.h"
#include "clock/tranche_balances.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/credits.h"
#include "deal/items/lookups.h"
#include "deal/items/tranche_notional_types.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/front/expr_eval.h"
#include "payment/classes/block_maturity_payment.h"
#include "payment/credit/tranche_credit_support.h"
#include "payment/enhancement/credit_funds.h"
#include "payment/interest/tranche_record.h"
#include "payment/posting/bond_tranche_records.h"
#include "payment/posting/collateral_tranche_records.h"
#include "payment/posting/interest_rewrite.h"
#include "payment/posting/record_writes.h"
#include "payment/posting/sameas_check.h"
#include "payment/interest/block_flags.h"
#include "payment/classes/irr_surplus.h"
#include "payment/posting/tranche_mapping.h"
#include "payment/support/class_tree_refresh.h"
#include "payment/writedowns/block_writedown.h"
#include "payment/writedowns/deferred_claims.h"
#include "payment/writedowns/excess_interest.h"

const char CMO_MSG_PAIDDOWN_IN_CDU_HAS_BAL[] =
    " For deal %.200s tranche %.200s paid down as of latest CDU but has balance %f at %ld. Need "
    "explicit PAID_DOWN_WHEN keyword. ";
const char CMO_MSG_PAIDDOWN_NOT_PAIDDOWN[] =
    " For deal %.200s tranche %.200s paid down as of period %d, but not paid down in period %d";

namespace {

constexpr double kPaidDown = 0.0005;
constexpr double kReleasedCash = 0.00005; // below it a close-out released nothing
constexpr uint8_t kWatched = 1;
constexpr uint8_t kMarked = 2;
constexpr uint8_t kFormulaNotional = 5; // a notional kind whose balance a formula gives

bool single_mode(cmop deal) { return deal->store.pay_tranches_where == CMO_PAY_TRANCHES_SINGLE; }

// The cash the reserve funds drew into the collection account in the period: their excess sent
// to CASH in a deal without a root class (with one it goes to the root class's account).
double credit_cash_released(cmop deal) {
  if (deal->items.cmo_root_classp) return 0.0;
  double released = 0.0;
  cm_any_credit(deal, [&](const cmo_credit *c) {
    if (c->cr_excess_to == CMO_CRED_CASH) released += c->cr_run_work[CMO_CRW_EXCESS_DRAWN];
    return false;
  });
  return released;
}

// Whether the deal's collateral as a whole is paid down. The collateral test counts
// cash left in the collection account as collateral still to pay out; the cash the reserve
// funds released into it is set aside for the test. Released after the rules, it reaches the
// residual only in the next period, so a capped fund earning interest would otherwise refill
// the account every period: the collateral would never count as paid down and the fund would
// never be closed out.
int32_t deal_collat_paiddown(cmop deal) {
  // The account is put back also when the test raises an error.
  struct set_aside {
    double &cash;
    const double held = cash;
    ~set_aside() { cash = held; }
  } account{deal->items.rules.run.cmo_deal_cash};
  account.cash -= std::clamp(credit_cash_released(deal), 0.0, std::max(account.held, 0.0));
  return cm_pay_tranche_collat_paiddown(deal, nullptr) ? 1 : 0;
}

// The collateral is gone in a payment-rule period. In a credit-model deal every block
// whose collateral is gone is first paid what the enhancements covering its maturity balance
// release, then written off to a zero balance; the credit enhancements are closed out once the
// whole collateral is.
void pay_off_collateral(cmop deal, int32_t collat_paiddown) {
  const cmo_posting_fields &p = cm_period_run(deal).posting;
  if (!(collat_paiddown || p.collatg_independent) || p.no_collat_paydown) return;
  if (!cm_is_payrule_per(deal, deal->curper, nullptr)) return;
  if (deal->run.cmo_credit_deal && !p.post_collat_only) {
    bool any = false;
    for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
      if (!collat_paiddown && !cm_pay_tranche_collat_paiddown(deal, b)) continue;
      if (b->blk_maturity_cover == CMO_MATURITY_COVERED) cm_pay_block_maturbal(deal, b);
      cm_writedown_block_to_0bal(deal, b);
      any = true;
    }
    if (any) cm_refresh_class_trees(deal, nullptr, CMO_REFRESH_CUR);
  }
  if (!collat_paiddown) return;
  // The close-out comes after the rules, which have paid the period's surplus already: the
  // balance a fund releases into the collection account (with the excess it drew there after
  // the rules) would stay in it once the run ends, so the account goes to the residual now.
  const double &cash = deal->items.rules.run.cmo_deal_cash;
  const double before = cash;
  cm_credit_closeout(deal);
  if (cash - before >= kReleasedCash) cm_pay_1per_surplus(deal);
  if (deal->items.rules.args.sameas) cm_QA_pay_sameas_tranches_endbal(deal, 0);
}

// Credit support or excess interest; true when either ran.
bool support_and_excess(cmop deal) {
  const cmo_posting_fields &p = cm_period_run(deal).posting;
  if (!cm_is_payrule_per(deal, deal->curper, nullptr) || p.post_collat_only || p.post_collat_only2)
    return false;
  if (deal->run.cmo_credit_deal &&
      (cm_ocmotv_wanted(deal, "SUPPORT_PCT") || cm_ocmotv_wanted(deal, "UNREALIZED_WRITEDOWNACCUM") ||
       cm_ocmotv_wanted(deal, "IMPLIED_WRITEDOWN"))) {
    cm_set_tranche_credit_support(deal, 16);
    return true;
  }
  if (cm_ocmotv_wanted(deal, "COLLAT_EXCESS_INT") && p.excess_int_off != 1) {
    cm_calc_excess_interest(deal);
    return true;
  }
  return false;
}

// Whether the tranche is posted in this pass.
bool selected(cmop deal, const tranche *t, bool support_ran) {
  const cmo_posting_fields &p = cm_period_run(deal).posting;
  const bool collat = cm_is_collat_tranche(t);
  if (p.post_collat_only && !collat) return false;
  if (!p.post_partial) return true;
  if (collat)
    return cm_not_supported(deal, "Partial posting of collateral tranches", "pay_tranches"), false;
  const int8_t k = t->t_kind;
  const bool bond = k == CMO_TK_ORDINARY || k == CMO_TK_PSEUDO || k == 2 || k == CMO_TK_CLASS ||
                    k == CMO_TK_EXCHANGE || k == 15;
  return bond && support_ran;
}

// The sticky collateral-paid-down mark of the tranche.
int32_t collat_paiddown_of(cmop deal, trp t, int32_t collat_paiddown) {
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  if (m.collat_paiddown) return 1;
  m.collat_paiddown = collat_paiddown;
  if (!collat_paiddown && cm_period_run(deal).posting.collatg_independent && t->t_blocks) {
    bool all = true;
    for (const trblk *n = t->t_blocks; n && all; n = n->next)
      if (blkp b = cm_link_block(deal, n)) all = cm_pay_tranche_collat_paiddown(deal, b) != 0;
    m.collat_paiddown = all;
  }
  return m.collat_paiddown;
}

// The notional blocks of a notional tranche carry their notional balances, and a
// tranche whose every block is notional shows their sum by the links' principal shares. A block
// whose notional balance follows a formula may leave earlier periods unpaid, whose records are
// then rewritten; that walk back is not built.
void refresh_notional(cmop deal, trp t) {
  const bool all = t->t_notional_type == CMO_TR_NOTIONAL_WHOLE;
  if (all) t->t_bal = 0.0;
  for (const trblk *n = t->t_blocks; n; n = n->next) {
    blkp b = cm_link_block(deal, n);
    if (!b) continue;
    if (b->blk_notional == kFormulaNotional || b->blk_cpnbal_notional == kFormulaNotional)
      cm_not_supported(deal, "Rewrites of a notional tranche's unpaid periods",
                       "rewrite_one_tranche_per");
    if (!all && !b->blk_notional) continue;
    b->blk_curbal = cm_notional_blkbal2(deal, b, 1, 1, 0, -1);
    if (all) t->t_bal += b->blk_curbal * n->prin_share;
  }
}

// The price/yield basis of a tranche with a PY_BASIS formula, evaluated every period (the
// record's PY_BASIS_BAL takes it), and the plain block sum of a tranche whose links give it no
// principal.
void refresh_balance(cmop deal, trp t) {
  if (t->t_py_formula) t->t_py_basis = cm_eval_expr(deal, t->t_py_formula);
  if (!t->t_no_principal || !t->t_blocks) return;
  double sum = 0.0;
  for (const trblk *n = t->t_blocks; n; n = n->next)
    if (const block *b = cm_link_block(deal, n)) sum += b->blk_curbal;
  t->t_bal = sum;
}

// A tranche that is not a collateral tranche: a watched tranche without a balance
// ends its principal in this period; one with a balance stays open into the next period while
// the run goes on and its collateral lasts. True when it stays open.
bool open_rule(cmop deal, trp t, int32_t collat_paiddown) {
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  const int32_t per = deal->curper;
  if ((t->t_bal < kPaidDown || t->t_irrp) && t->t_stop_mark && t->t_pd_mode != 2 &&
      per <= m.paiddown_per)
    m.last_prin_per = per;
  if (t->t_bal < kPaidDown) return false;
  m.last_prin_per = cm_open_until(deal, collat_paiddown);
  return m.last_prin_per > per;
}

// A tranche the latest update file reported paid down shows a balance.
void check_paiddown_in_cdu(cmop deal, const tranche *t) {
  if (!t->t_paiddown_in_cdu || t->t_bal < kPaidDown || t->t_pd_mode == 3) return;
  cm_graded_errdief(deal, cm_posting_check_grade(deal), CMO_MSG_PAIDDOWN_IN_CDU_HAS_BAL,
                    deal->deal_name.c_str(), cm_longname(&t->t_name), t->t_bal,
                    static_cast<long>(deal->curdate));
}

// Whether the stop-on-pay-down option marks this paid-down tranche.
bool stop_applies(cmop deal, const tranche *t) {
  const cmo_posting_fields &p = cm_period_run(deal).posting;
  if (t->t_stop_mark < kWatched) return false;
  const bool watched_one = (single_mode(deal) && t->t_trno == deal->store.single_trno) ||
                           p.stop_tranche_count > 1;
  const bool caller_lets = p.run_flags == 0 || !p.has_stop_callback;
  return watched_one && p.stop_mode <= 1 && caller_lets && p.run_kind != 2 && p.run_kind != 3;
}

// A paid-down tranche keeps its paid-down period (the earliest); one that
// paid down earlier and holds a balance again is reported. True when the stop marked it.
bool paid_down_state(cmop deal, trp t, bool kept_open) {
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  const int32_t per = deal->curper;
  if (!kept_open && cm_tranche_paid_down(deal, t, 0)) {
    if (per < m.paiddown_per || m.paiddown_per < 1) m.paiddown_per = per;
    if (!stop_applies(deal, t)) return false;
    t->t_stop_mark = kMarked;
    return true;
  }
  if (m.paiddown_per < per && t->t_bal >= kPaidDown)
    cm_graded_errdief(deal, cm_posting_check_grade(deal), CMO_MSG_PAIDDOWN_NOT_PAIDDOWN,
                      deal->deal_name.c_str(), cm_longname(&t->t_name), m.paiddown_per, per);
  return false;
}

// The clock one period back for a rewrite of the period before, and forward again however the
// rewrite ends.
struct period_back {
  cmop deal;
  explicit period_back(cmop d) : deal(d) { --deal->curper; }
  ~period_back() { ++deal->curper; }
  period_back(const period_back &) = delete;
  period_back &operator=(const period_back &) = delete;
};

// A tranche with deferred-claim support in the first collateral period: the
// accumulated claims before the first period go into the record of the period before, each
// where the update file gave no accumulated amount for some bucket.
void rewrite_previous_claims(cmop deal, trp t) {
  if (t->t_credp || !cm_tranche_has_claim_buckets(deal, t)) return;
  double rec[CMO_DSKIO_NFLDS] = {};
  cm_update_tr_dskiofld_deferclaim(deal, rec, t, CMO_DEFERCLAIM_PREVIOUS);
  int32_t codes[3];
  double values[3];
  int32_t n = 0;
  for (int32_t f : {DSKIOFLD_ACCUM_DEFERCLAIM_DUE, DSKIOFLD_ACCUM_DEFERCLAIM_INT_DUE}) {
    if (rec[f] == CMO_CBT_NOT_GIVEN) continue;
    codes[n] = f == DSKIOFLD_ACCUM_DEFERCLAIM_DUE ? CMO_REWRITE_CLAIM_DUE : CMO_REWRITE_CLAIM_INT_DUE;
    values[n++] = rec[f];
  }
  if (n == 0) return;
  codes[n] = -1;
  values[n] = 0.0;
  period_back back(deal);
  cm_rewrite_one_tranche_per(deal, t, codes, values, 0, 0);
}

// The period's posting of one tranche; true when the stop marked it.
bool post_tranche(cmop deal, trp t, int32_t collat_paiddown) {
  const int32_t c = collat_paiddown_of(deal, t, collat_paiddown);
  const bool written = cm_posting_writes(deal, t);
  if (t->t_notional_type == CMO_TR_NOTIONAL_PART || t->t_notional_type == CMO_TR_NOTIONAL_WHOLE)
    refresh_notional(deal, t);
  refresh_balance(deal, t);
  if (cm_first_int_rewrite_due(deal, t)) rewrite_tr_int(deal, t, 1);
  double *rec = deal->store.dskio_rec;
  const bool collat = cm_is_collat_tranche(t);
  // A collateral tranche's rewrites of the previous period come from the group's
  // performing-balance, deferred-interest, unit-count, forbearance and student-loan vectors,
  // which the group record does not keep.
  if (written && !collat && deal->clock.collatper == 1) rewrite_previous_claims(deal, t);
  if (written) std::fill(rec, rec + CMO_DSKIO_NFLDS, 0.0);
  double cashflow = t->t_int + t->t_prin;
  bool kept_open = false;
  if (collat) {
    cm_collat_tranche_period(deal, t, c, written, &cashflow);
  } else {
    kept_open = open_rule(deal, t, c);
    if (cm_tranche_period_flows(deal, t, c, &cashflow)) kept_open = true;
  }
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  if (m.pdwhen_per == 0 && t->t_pdwhen_mode && cm_tranche_paid_down(deal, t, 1))
    m.pdwhen_per = deal->curper;
  if (written) {
    if (!collat) cm_fill_bond_tranche_record(deal, t, rec);
    wr_one_tranche_per(deal, t, t->t_int, t->t_prin, cashflow, t->t_bal);
    check_paiddown_in_cdu(deal, t);
  }
  return paid_down_state(deal, t, kept_open);
}

} // namespace

bool cm_posting_stop_holds(cmop deal, bool marked) {
  if (!marked) return false;
  if (single_mode(deal) || cm_period_run(deal).posting.stop_tranche_count <= 1) return true;
  bool all = true;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_stop_mark == kMarked) t->t_stop_mark = kWatched;
    else if (t->t_stop_mark == kWatched) all = false;
  }
  return all;
}

int32_t pay_tranches(cmop deal) {
  const int32_t collat_paiddown = deal_collat_paiddown(deal);
  if (cm_period_run(deal).posting.paiddown_query) return collat_paiddown;
  pay_off_collateral(deal, collat_paiddown);
  cm_map_blocks_to_tranches(deal, 0);
  cm_update_notional_blkbals(deal);
  const bool support_ran = support_and_excess(deal);
  bool marked = false;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (selected(deal, t, support_ran) && post_tranche(deal, t, collat_paiddown)) marked = true;
  if (collat_paiddown) return CMO_POSTED_COLLAT_PAIDDOWN;
  return cm_posting_stop_holds(deal, marked) ? CMO_POSTED_STOP : CMO_POSTED;
}
