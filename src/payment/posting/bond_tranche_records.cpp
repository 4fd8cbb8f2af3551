#include "payment/posting/bond_tranche_records.h"

#include <algorithm>
#include <cmath>

#include "clock/deal_clock.h"
#include "clock/tranche_balances.h"
#include "clock/tranche_coupon.h"
#include "collateral/groups/coll_queries.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/expenses.h"
#include "deal/items/hedges.h"
#include "deal/errors/not_supported.h"
#include "deal/items/irr_records.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/front/number_or_expr.h"
#include "payment/actions/hedge_pay.h"
#include "payment/enhancement/credit_funds.h"
#include "payment/interest/interest_paid.h"
#include "payment/interest/tranche_record.h"
#include "payment/posting/record_writes.h"
#include "payment/posting/tranche_mapping.h"
#include "payment/writedowns/deferred_claims.h"
#include "payment/writedowns/principal_split.h"
#include "payment/writedowns/unrealized_writedowns.h"
#include "symbols/collateral/credit_values.h"
#include "symbols/functions/definevar_eval.h"

namespace {

constexpr double kFlow = 5e-05;
constexpr double kPaidDown = 0.0005;
constexpr uint8_t kNotionalBlock = 3; // blk_notional: NOTIONAL WITH BLOCK
constexpr double kExpenseUnset = -9999999.0; // exp_curamt not set for the period
constexpr int32_t kExpenseCurdueField = 6;   // EXPENSE_CURDUE of an expense tranche
constexpr int32_t kExpenseUnpaidField = 4;   // EXPENSE_UNPAID
constexpr int8_t kResetDates = 2;            // blk_float: floats with reset dates
// Field 39 of a bond tranche: the interest its blocks' rate resets inside the accrual period
// moved (it has no public vector of its own).
constexpr int32_t DSKIOFLD_RESET_RATE_INT = DSKIOFLD_COLLAT_DELINQ_INTPAYBACK;

// Fields of a credit tranche's record: the public vectors of a credit enhancement share the
// positions of the bond vectors.
enum : int32_t {
  kCreditWithdIntshort = 4,        // CREDIT_WITHD_INTSHORT
  kCreditTotalPayoutCap = 6,       // CREDIT_TOTAL_PAYOUT_CAP
  kCreditReinvest = 7,             // CREDIT_REINVEST
  kCreditAccumDeferclaim = 8,      // CREDIT_ACCUM_DEFERCLAIM
  kCreditAccumDeferclaimInt = 9,   // CREDIT_ACCUM_DEFERCLAIM_INT
  kCreditInitBalance = 11,         // CREDIT_INIT_BALANCE
  kCreditWithdLoss = 12,           // CREDIT_WITHD_LOSS
  kCreditWithdExcess = 13,         // CREDIT_WITHD_EXCESS
  kCreditBalance = 14,             // CREDIT_BALANCE
  kCreditWithdOther = 16,          // CREDIT_WITHD_OTHER
  kCreditBalanceCap = 17,          // CREDIT_BALANCE_CAP
  kCreditWithdraw = 18,            // CREDIT_WITHDRAW
  kCreditDeposit = 19,             // CREDIT_DEPOSIT
  kCreditCurDeferclaimInt = 20,    // CREDIT_CUR_DEFERCLAIM_INT
  kCreditDeferclaimCurpaid = 37,   // CREDIT_DEFERCLAIM_CURPAID
  kCreditDeferclaimIntCurpaid = 38 // CREDIT_DEFERCLAIM_INT_CURPAID
};

// The credit enhancement's three amounts of the period that its net claim nets: what was
// withdrawn, what was deposited and what it earned.
struct credit_period_amounts {
  double withdrawn, deposited, earned;
};
credit_period_amounts credit_amounts(const cmo_credit &c) {
  return {c.cr_run_work[CMO_CRW_WITHDRAWALS], c.cr_run_work[CMO_CRW_DEPOSITS],
          c.cr_run_work[CMO_CRW_INT_PERIOD]};
}

// A credit tranche shows the enhancement's net claim of the period as its interest and cash
// flow, and what the enhancement stands at as its balance. With a balance it stays open as a
// bond would; without one it is active in a period the enhancement moved money.
void credit_flows(cmop deal, trp t, int32_t collat_paiddown, double *cashflow) {
  const cmo_credit *c = t->t_credp;
  const credit_period_amounts a = credit_amounts(*c);
  t->t_int = cm_calc_credit_net_claim(c, a.withdrawn, a.deposited, a.earned);
  t->t_prin = 0.0;
  *cashflow = t->t_int;
  t->t_bal = cmsymbl_credit_val(deal, c);
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  if (t->t_bal >= kPaidDown)
    m.last_int_per = m.last_prin_per = cm_open_until(deal, collat_paiddown);
  else if (std::fabs(a.withdrawn) >= kFlow || std::fabs(a.deposited) >= kFlow ||
           std::fabs(a.earned) >= kFlow)
    m.last_int_per = m.last_prin_per = deal->curper;
}

// A SYMVAR tranche shows its variable's value of the collateral period as its cash flow: a
// variable of its own (not one of V0 to V9) with a DEFINE is evaluated afresh.
void symvar_flows(cmop deal, trp t, double *cashflow) {
  const int32_t slot = t->t_symvar_bucket;
  const symvar *e = slot >= 0 ? cm_symvar_entry(deal, slot) : nullptr;
  if (e && slot >= CMO_N_BUILTIN_SYMVARS && e->sv_definevar)
    cm_eval_dynamic_definevar_full(deal, slot, nullptr, deal->clock.collatper, 0, 0);
  e = slot >= 0 ? cm_symvar_entry(deal, slot) : nullptr;
  *cashflow = e ? e->sv_value : 0.0;
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  m.last_int_per = m.last_prin_per = deal->curper;
}

// The expense's amount due of the period; one not set yet is 0.
double expense_due(const cmo_expense &e) { return e.exp_curamt == kExpenseUnset ? 0.0 : e.exp_curamt; }

// An expense tranche shows what was paid of the expense as its interest and the balance of the
// tranche the expense refers to; it is active every period.
void expense_flows(cmop deal, trp t, double *cashflow) {
  const cmo_expense &e = *t->t_expp;
  t->t_int = e.exp_paid;
  t->t_prin = 0.0;
  *cashflow = t->t_int;
  const tranche *ref = e.exp_ref_trancheno > 0 ? cmo_trancheno_p(deal, e.exp_ref_trancheno) : nullptr;
  t->t_bal = ref ? ref->t_bal : 0.0;
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  m.last_int_per = m.last_prin_per = deal->curper;
}

// A hedge tranche's balance is the notional balance of its first block with a notional
// definition; the written record shows it as the notional balance, with the block's accruing
// balance as the beginning one.
void hedge_balance(cmop deal, trp t) {
  for (const trblk *n = t->t_blocks; n; n = n->next) {
    blkp b = cm_link_block(deal, n);
    if (!b || !b->blk_notional) continue;
    b->blk_curbal = cm_notional_blkbal2(deal, b, 1, 1, 0, -1);
    t->t_bal = b->blk_curbal;
    if (cm_posting_writes(deal, t)) {
      double *rec = deal->store.dskio_rec;
      rec[DSKIOFLD_BEGNOTIONAL_BAL] = b->b_beg_accr_bal;
      rec[DSKIOFLD_NOTIONAL_BAL] = t->t_bal;
    }
    return;
  }
}

// A hedge tranche shows as its interest what its legs paid the deal less what the deal paid
// them, each in the deal's currency; a leg in another currency whose rate the deal files do
// not give leaves the hedge without interest for the period.
void hedge_flows(cmop deal, trp t, double *cashflow) {
  t->t_int = t->t_prin = t->t_bal = 0.0;
  hedge_balance(deal, t);
  currency_rec *deal_cur = deal->run.deal_currency;
  for (const hleg *l = t->t_hedgep->hg_legs; l; l = l->hl_next) {
    double amount = l->hleg_paid;
    if (deal_cur && l->hl_currency && l->hl_currency != deal_cur) {
      if (cm_deal_forex_exchange_rate_known(deal, l->hl_currency, deal_cur, 4) == 0.0) {
        t->t_int = 0.0;
        break;
      }
      amount = cm_forex_exchange(deal, amount, l->hl_currency, deal_cur, deal->curdate);
    }
    t->t_int += l->hl_direction == CMO_HLEG_DEAL_RECEIVES ? amount : -amount;
  }
  if (std::fabs(t->t_int) < kFlow) t->t_int = 0.0;
  *cashflow = t->t_int + t->t_prin;
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  m.last_int_per = m.last_prin_per = deal->curper;
}

// A hedge-leg tranche shows what its leg was paid this period as its interest; it has no
// principal and no balance, and it is active every period.
void hedge_leg_flows(cmop deal, trp t, double *cashflow) {
  t->t_int = t->t_hedge_legp->hleg_paid;
  t->t_prin = t->t_bal = 0.0;
  *cashflow = t->t_int;
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  m.last_int_per = m.last_prin_per = deal->curper;
}

// A hedge-leg tranche's record: the leg's optimal amount as its optimal interest in the
// payment-rule periods it was set in, and what the leg carries unpaid as its accumulated
// shortfall. An ordinary leg whose amount went into its direction's termination payment shows
// no optimal amount: the termination leg shows it.
void fill_hedge_leg_record(cmop deal, const hleg &leg, double *rec) {
  const bool set =
      (leg.hleg_state & CMO_HLEG_AMOUNT_COMPUTED) && cm_is_payrule_per(deal, deal->curper, nullptr);
  rec[DSKIOFLD_OPTIMALINTEREST] = set ? leg.hleg_optpmt : 0.0;
  rec[DSKIOFLD_INTSHORTACCUM] = leg.hleg_shortfall;
  const bool folded = leg.hl_termination_leg && leg.hl_termination_leg != &leg &&
                      (leg.hleg_state & CMO_HLEG_TERM_SETTLED);
  if (folded && cm_ocmotv_wanted(deal, "OPTIMALINTEREST")) rec[DSKIOFLD_OPTIMALINTEREST] = 0.0;
}

// An IRR tranche shows its IRR block's interest, principal and balance.
void irr_flows(cmop deal, trp t, double *cashflow) {
  const block &b = t->t_irrp->irr_blk;
  t->t_int = b.blk_int_paid;
  t->t_prin = b.blk_prin_paid;
  t->t_bal = b.blk_curbal;
  *cashflow = t->t_int + t->t_prin;
  if (std::fabs(t->t_int) >= kFlow || std::fabs(t->t_prin) >= kFlow || std::fabs(t->t_bal) >= kFlow) {
    cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
    m.last_int_per = m.last_prin_per = deal->curper;
  }
}

// The shortfalls and writedowns a credit-model deal shows of each block: interest shortfalls
// by the interest share, principal paybacks and writedowns by the principal share, the
// writedown-balance interest whole.
void add_credit_amounts(cmop deal, const block *b, double P, double I, double *rec) {
  const double *acc = b->blk_accum_shortfall, *cur = b->blk_cur_shortfall;
  rec[DSKIOFLD_INTSHORTACCUM] +=
      (acc[CMO_SHORTFALL_INTEREST_LOSS] + acc[CMO_SHORTFALL_INTEREST]) * I;
  rec[DSKIOFLD_INTSHORTPAIDBACK] += b->blk_shortfall_repaid * I;
  rec[DSKIOFLD_INTSHORTTOACCUM] +=
      (cur[CMO_SHORTFALL_INTEREST_LOSS] + cur[CMO_SHORTFALL_INTEREST]) * I;
  rec[DSKIOFLD_PRINCSHORTPAIDBACK] += b->blk_princshort_paidback * P;
  rec[DSKIOFLD_WRITEDOWN] += b->blk_wd_period * P;
  rec[DSKIOFLD_WRITEDOWNACCUM] += b->blk_writedown * P;
  rec[DSKIOFLD_WDBALINT] += b->blk_wdbalint_due;
  rec[DSKIOFLD_WDBALINTPAYBACK] += b->blk_wdbalint_paid;
  rec[DSKIOFLD_WDBALINTACCUM] += acc[CMO_SHORTFALL_WDBALINT];
}

// A block of a PIK class (its interest shortfalls earn as balance): the part of its carried
// interest shortfall its balance holds, the interest paid in kind this period and the period's
// new interest shortfall, by the interest share.
void add_pik_amounts(const block *b, double I, double *rec) {
  const double carried = b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST];
  rec[DSKIOFLD_PIKCURBAL] += std::min(carried, b->blk_curbal) * I;
  rec[DSKIOFLD_PIKCURPMT] += b->blk_intshort_as_bal * I;
  rec[DSKIOFLD_PIKCURAMT] += b->blk_cur_shortfall[CMO_SHORTFALL_INTEREST] * I;
}

// The block's class for the class fields: a class tranche's own class, else the block's, past
// the dummy classes that pass their payments to their parents.
const cmo_class *record_class(cmop deal, const tranche *t, const block *b) {
  return cm_paying_class(t->t_kind == CMO_TK_CLASS && t->t_class_no > 0
                             ? cm_resolve_classno(deal, t->t_class_no)
                             : b->blk_classp);
}

// A credit-model tranche standing for its class (a class tranche, or one block alone in its
// class) shows the class's entitlement, the principal it lost and its prepayment percentage.
void fill_class_fields(cmop deal, const tranche *t, const block *b, double *rec) {
  const cmo_class *c = record_class(deal, t, b);
  if (!c || (c->class_role_bits & CMO_CLASS_DUMMY)) return;
  if (t->t_kind != CMO_TK_CLASS && !(t->t_nblocks == 1 && c->class_nblocks == 1)) return;
  rec[DSKIOFLD_OPTIMALPRINCIPAL] = c->class_pay.class_alloc_princ_sum;
  rec[DSKIOFLD_LOSSPRINCIPAL] = rec[DSKIOFLD_OPTIMALPRINCIPAL] - t->t_prin;
  rec[DSKIOFLD_CLASS_ENTITLED] = 1.0;
  if (!cm_ocmotv_wanted(deal, "CLASS_PREPAYPCT")) return;
  const double prepaid = cm_block_coll_p_misc(deal, b, CMO_COLL_P_PREPAID, 0);
  rec[DSKIOFLD_CLASS_PREPAYPCT] =
      prepaid < kPaidDown
          ? 0.0
          : c->class_period.class_coll_p_alloc_item[CMO_COLL_P_PREPAID] * 100.0 / prepaid;
}

// The block sums of a bond tranche (kinds 0, 1, 2, 3, 9, 15).
void fill_block_sums(cmop deal, trp t, double *rec) {
  const bool whole_balance = t->t_kind == CMO_TK_CLASS || t->t_no_principal;
  const bool sched_split = cm_ocmotv_wanted(deal, "SCHEDPRINCIPAL") ||
                           cm_ocmotv_wanted(deal, "UNSCHEDPRINCIPAL");
  const bool credit = deal->run.cmo_credit_deal != 0;
  double notional = 0.0, beg_notional = 0.0;
  for (const trblk *n = t->t_blocks; n; n = n->next) {
    blkp b = cm_link_block(deal, n);
    if (!b) continue;
    const double P = n->prin_share, I = n->int_share;
    const bool pays = cm_block_int_per(deal, b, deal->curper) != 0;
    if (pays || b->blk_nonpay_balred) rec[DSKIOFLD_OPTIMALINTEREST] += b->blk_period_int * I;
    rec[DSKIOFLD_COUPONCAPSHORT] += b->blk_cur_shortfall[CMO_SHORTFALL_COUPONCAP];
    rec[DSKIOFLD_PAYBACKCPCAPSHORT] += b->blk_cpcap_paidback;
    rec[DSKIOFLD_PREPAYPENALTY] += b->blk_ppen_paid * I;
    rec[DSKIOFLD_ACCUMCPCAPSHORT] += b->blk_accum_shortfall[CMO_SHORTFALL_COUPONCAP];
    if (b->blk_float == kResetDates) rec[DSKIOFLD_RESET_RATE_INT] += b->b_int_reset_diff * I;
    if (cm_class_is_pik(b->blk_classp)) add_pik_amounts(b, I, rec);
    if (credit) add_credit_amounts(deal, b, P, I, rec);
    if (pays) {
      if (sched_split) {
        double sched = 0.0, unsched = 0.0;
        cm_calc_blk_sched_unsched(deal, t, b, &sched, &unsched);
        rec[DSKIOFLD_SCHEDPRINCIPAL] += sched * P;
        rec[DSKIOFLD_UNSCHEDPRINCIPAL] += unsched * P;
      }
      rec[DSKIOFLD_ACCRDIRPRINCIPAL] += b->blk_from_accrual * P;
      rec[DSKIOFLD_ACCRUEDPRINCIPAL] += b->blk_accrual * P;
      if (credit) fill_class_fields(deal, t, b, rec);
    }
    const bool own_notional = cm_block_is_notional_with_block_in_same_tranche(deal, b, t) != 0;
    if (b->blk_cpnbal_notional) notional += b->blk_accr_bal * P;
    else if (!own_notional) notional += b->blk_curbal * P;
    if (!own_notional) beg_notional += b->b_beg_accr_bal * (t->t_no_principal ? 1.0 : P);
  }
  rec[DSKIOFLD_NOTIONAL_BAL] = whole_balance ? t->t_bal : notional;
  if (t->t_kind != CMO_TK_CLASS) rec[DSKIOFLD_BEGNOTIONAL_BAL] = beg_notional;
  if (const block *first = t->t_blocks ? cm_link_block(deal, t->t_blocks) : nullptr)
    rec[DSKIOFLD_DAYS_ACCRUED] = first->b_ndays_accrue;
}

// Field 92: the COUPONCAP rate the period's interest left on the tranche's first block,
// restated on that block's own day basis.
void fill_couponcap_rate(cmop deal, const tranche *t, double *rec) {
  if (const block *first = t->t_blocks ? cm_link_block(deal, t->t_blocks) : nullptr)
    rec[DSKIOFLD_COUPONCAPRATE] = first->b_cap_coupon;
}

// Field 86: without a credit model every bond tranche is fully supported, an EXCHANGE tranche
// not at all; shown in payment-rule periods.
void fill_support(cmop deal, const tranche *t, double *rec) {
  // A credit-model deal's support comes from the tranche credit support, which the posting
  // asks for where these fields are wanted.
  if (deal->run.cmo_credit_deal) return;
  const int8_t k = t->t_kind;
  if (!t->t_blocks || (k != CMO_TK_ORDINARY && k != 2 && k != CMO_TK_CLASS && k != CMO_TK_EXCHANGE))
    return;
  if (!cm_ocmotv_wanted(deal, "SUPPORT_PCT") || !cm_is_payrule_per(deal, deal->curper, nullptr))
    return;
  const double q = k == CMO_TK_EXCHANGE ? 0.0 : 100.0;
  rec[DSKIOFLD_SUPPORT_PCT] = cm_period_run(deal).posting.excess_int_off == 1 ? 0.0 : q;
}

// The deferred-claim fields of a tranche with deferred-claim support, where one is wanted.
void fill_deferred_claims(cmop deal, trp t, double *rec) {
  if (!cm_tranche_has_claim_buckets(deal, t)) return;
  for (const char *name : {"ACCUM_DEFERCLAIM_DUE", "ACCUM_DEFERCLAIM_INT_DUE", "DEFERCLAIM_CURPAID",
                           "DEFERCLAIM_INT_CURPAID"})
    if (cm_ocmotv_wanted(deal, name))
      return cm_update_tr_dskiofld_deferclaim(deal, rec, t, CMO_DEFERCLAIM_PERIOD);
}

// Both active periods of the tranche reach at least the current period; one already later (a
// tranche kept open by its balance) stays.
void active_now(cmop deal, trp t) {
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  m.last_int_per = std::max(m.last_int_per, deal->curper);
  m.last_prin_per = std::max(m.last_prin_per, deal->curper);
}

// A cap that is set shows in its field; a positive one keeps the tranche active.
void fill_credit_cap(cmop deal, trp t, double value, exprp expr, double *field) {
  *field = cm_eval_num_or_expr(deal, value, expr);
  if (*field >= kFlow) active_now(deal, t);
}

// The claim buckets' amounts: what is deferred with the period's new claim, the deferred
// interest, the period's interest, and what the rules paid of claims and of their interest. The
// interest paid is no other withdrawal, and no withdrawal at all unless the bucket pays it as one.
void fill_claim_buckets(cmop deal, trp t, const cmo_credit &c, double *rec) {
  for (const cmo_claim_bucket *b = c.cr_claim_buckets; b; b = b->cbt_next) {
    rec[kCreditAccumDeferclaim] += b->cbt_deferred + b->cbt_new_claim;
    rec[kCreditAccumDeferclaimInt] += b->cbt_deferred_int;
    rec[kCreditCurDeferclaimInt] += b->cbt_period_int;
    rec[kCreditDeferclaimCurpaid] += b->cbt_paid_old;
    rec[kCreditDeferclaimIntCurpaid] += b->cbt_paid_int;
    rec[kCreditWithdOther] -= b->cbt_paid_int;
    if (!b->cbt_payas_withdraw) rec[kCreditWithdraw] -= b->cbt_paid_int;
    if (b->cbt_deferred >= kPaidDown || b->cbt_new_claim >= kPaidDown ||
        b->cbt_deferred_int >= kPaidDown)
      active_now(deal, t);
  }
}

// A credit tranche's record: the period's withdrawals (with the parts that paid interest
// shortfalls, losses and excess, and the rest), deposits and earnings, the enhancement's balance,
// its starting balance and caps, and its claim buckets.
void fill_credit_record(cmop deal, trp t, double *rec) {
  const cmo_credit &c = *t->t_credp;
  const credit_period_amounts a = credit_amounts(c);
  const double shortfalls = c.cr_run_work[CMO_CRW_SHORTFALL_PAYOUTS];
  const double losses = c.cr_run_work[CMO_CRW_LOSS_PAYOUTS];
  const double excess = c.cr_run_work[CMO_CRW_EXCESS_DRAWN];
  rec[kCreditWithdraw] = a.withdrawn;
  rec[kCreditDeposit] = a.deposited;
  rec[kCreditReinvest] = a.earned;
  rec[kCreditWithdIntshort] = shortfalls;
  rec[kCreditWithdLoss] = losses;
  rec[kCreditWithdExcess] = excess;
  rec[kCreditWithdOther] = a.withdrawn - shortfalls - losses - excess;
  rec[kCreditBalance] = t->t_bal;
  rec[kCreditInitBalance] = c.cr_starting_balance;
  if (c.cr_has_balance_cap)
    fill_credit_cap(deal, t, c.cr_balance_cap, c.cr_balance_cap_expr, &rec[kCreditBalanceCap]);
  if (c.cr_has_total_payout_cap)
    fill_credit_cap(deal, t, c.cr_total_payout_cap, c.cr_total_payout_cap_expr,
                    &rec[kCreditTotalPayoutCap]);
  fill_claim_buckets(deal, t, c, rec);
}

bool bond_kind(int8_t k) {
  return k == CMO_TK_ORDINARY || k == CMO_TK_PSEUDO || k == 2 || k == CMO_TK_CLASS ||
         k == CMO_TK_EXCHANGE || k == 15;
}

} // namespace

bool cm_tranche_period_flows(cmop deal, trp t, int32_t collat_paiddown, double *cashflow) {
  if (t->t_hedgep) {
    hedge_flows(deal, t, cashflow);
    return false;
  }
  if (t->t_hedge_legp) {
    hedge_leg_flows(deal, t, cashflow);
    return false;
  }
  if (t->t_kind == CMO_TK_SYMVAR) {
    symvar_flows(deal, t, cashflow);
    return false;
  }
  if (t->t_expp) {
    expense_flows(deal, t, cashflow);
    return true;
  }
  if (t->t_irrp) {
    irr_flows(deal, t, cashflow);
    return false;
  }
  if (t->t_credp) {
    credit_flows(deal, t, collat_paiddown, cashflow);
    return false;
  }
  if (t->t_kind == CMO_TK_ORDINARY || t->t_kind == CMO_TK_EXCHANGE || std::fabs(*cashflow) >= kFlow)
    return false;
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  const int32_t per = deal->curper;
  if (per == deal->clock.startper && cm_tranche_start_bal(deal, t) >= kPaidDown)
    m.last_int_per = m.last_prin_per = per;
  if (t->t_bal >= kPaidDown)
    m.last_int_per = m.last_prin_per = cm_open_until(deal, collat_paiddown);
  return false;
}

void cm_fill_bond_tranche_record(cmop deal, trp t, double *rec) {
  // The block record keeps no interest writedown and no lost interest shortfall apart from
  // the interest turned into loss.
  if (deal->run.cmo_credit_deal &&
      (cm_ocmotv_wanted(deal, "INTWRITEDOWN") || cm_ocmotv_wanted(deal, "INTSHORTLOST")))
    cm_not_supported(deal, "Interest writedown and lost interest shortfall of a block",
                     "pay_tranches");
  if (t->t_credp) fill_credit_record(deal, t, rec);
  if (t->t_hedge_legp && !t->t_hedgep) fill_hedge_leg_record(deal, *t->t_hedge_legp, rec);
  if (bond_kind(t->t_kind)) fill_block_sums(deal, t, rec);
  if (t->t_expp) {
    rec[kExpenseCurdueField] = expense_due(*t->t_expp);
    rec[kExpenseUnpaidField] = t->t_expp->exp_unpaid;
  }
  fill_deferred_claims(deal, t, rec);
  if (cm_ocmotv_wanted(deal, "COUPON"))
    rec[DSKIOFLD_COUPON] = cm_calc_tranche_coupon(deal, t, CMO_TRCPN_PERIOD, 0);
  if (t->t_py_formula) rec[DSKIOFLD_PY_BASIS_BAL] = t->t_py_basis;
  if (t->t_has_cpcap && cm_ocmotv_wanted(deal, "COUPONCAPRATE")) fill_couponcap_rate(deal, t, rec);
  // A pseudo tranche that a hedge's leg follows owes it nothing once the hedge is terminated.
  if (t->t_kind == CMO_TK_PSEUDO && t->t_hedge && cm_ocmotv_wanted(deal, "OPTIMALINTEREST") &&
      cm_hedge_terminated(deal, t->t_hedge, deal->curdate))
    rec[DSKIOFLD_OPTIMALINTEREST] = 0.0;
  fill_support(deal, t, rec);
}

int cm_block_is_notional_with_block_in_same_tranche(cmop deal, blkp b, trp t) {
  if (b->blk_notional != kNotionalBlock || b->blk_trp != t || !b->blk_notional_list) return 0;
  for (const int32_t *no = b->blk_notional_list; *no >= 0; ++no) {
    const block *ref = cmo_blockno_p(deal, *no);
    if (!ref) return 0;
    if (ref->blk_trp && ref->blk_trp != t) return 0;
  }
  return 1;
}
