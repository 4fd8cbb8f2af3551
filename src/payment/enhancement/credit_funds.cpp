// What happens to a deal's credit-enhancement funds during a run (see credit_funds.h).
#include "payment/enhancement/credit_funds.h"

#include <cmath>

#include "clock/block_dates.h"
#include "deal/errors/errdie.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_eval.h"
#include "parser/front/number_or_expr.h"
#include "payment/enhancement/credit_availability.h"
#include "payment/interest/amount_interest.h"
#include "payment/interest/block_earnings.h"
#include "payment/interest/interest_paid.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "symbols/collateral/credit_values.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

namespace {

// Carries the credit funds through a period: claims roll into deferred amounts, funds earn
// interest, and excess over a cap or the whole fund at close-out is drawn and sent on. Balances
// and payouts to date sit in deal vectors indexed by credit number, while the period's flows sit
// in each credit's working amounts. The net of those flows is written to the credit's block, so
// that step has to follow a change in them. The period reset clears the flows but not the period's
// interest, which the earning step clears itself.
constexpr double kNothing = 5e-5;
constexpr double kNoValue = 0.0005;
constexpr const char kEvalContext[] = "IAC";
const char *const kReasons[] = {"close-out", "at end-of-rules", "by explicit rule"};

const char *name_of(const cmo_credit &c) { return cm_longname(&c.cr_name); }

template <class... Args> void trace(cmop deal, const char *fmt, Args... args) {
  if (cm_dbg_window_open(deal)) cm_rule_trace(deal, fmt, args...);
}

double &work(credp c, int32_t slot) { return c->cr_run_work[slot]; }

// An accumulated amount counts unless it is the marker of a value no update file gave.
double given(double v) { return v == CMO_CBT_NOT_GIVEN ? 0.0 : v; }

// The credit's reinvestment rate, its formulas read under the IAC sub-name; for a pseudo block
// paying this period the index dates are those of the block's coupon.
double reinvestment_rate(cmop deal, const cmo_credit &c, blkp pseudo, bool pays) {
  const intrate *rate = c.cr_reinvest_rate.get();
  if (!c.cr_reinvest_rate_expr) return rate ? rate->value.value : 0.0;
  cmo_clock &clock = deal->clock;
  const char *&context = deal->items.rules.run.eval_context;
  const char *const saved_context = context;
  // Both index dates are put back after the evaluation, though only the first is set here, so the
  // credit's formula leaves no trace on later index lookups.
  const int32_t saved[2] = {clock.idx_need_date, clock.idx_need_date2};
  context = kEvalContext;
  if (pseudo && pays)
    clock.idx_need_date = cm_blk_paydate_to_idx_need_date(deal, pseudo, deal->curdate, 1, 0);
  const double r = cm_eval_expr(deal, c.cr_reinvest_rate_expr);
  clock.idx_need_date = saved[0];
  clock.idx_need_date2 = saved[1];
  context = saved_context;
  return r;
}

// Days of the credit's accrual this period: its pseudo block's when it has one (0 when the block
// does not pay now), else the month up to the current date.
int32_t accrual_days(cmop deal, const cmo_credit &c, blkp pseudo, bool pays, double value) {
  const daycount *dc = c.cr_reinvest_rate ? c.cr_reinvest_rate->daycount.get() : nullptr;
  if (!pseudo) return cm_daycount(dc, nullptr, deal->curper, deal->curdate, addmo_yyyymmdd(deal->curdate, -1));
  if (!pays) return 0;
  // The pseudo block takes the fund's value as its balance only in a period when it pays;
  // otherwise its balance is left alone.
  pseudo->blk_curbal = value;
  return cm_count_block_ndays_accrue_int(deal, pseudo, deal->curdate,
                                         cm_daycount_method(dc, nullptr, deal->curper), nullptr, 1);
}

// The destination of an excess draw.
void send_excess(cmop deal, credp c, double amount) {
  // The caller has already taken the amount off the fund, so this step only decides where it
  // lands. For 0 or the external code it simply leaves the deal.
  const int32_t to = c->cr_excess_to;
  if (to == 0 || to == CMO_CRED_EXTERNAL) {
    trace(deal, "      Excess credit$ sent outside the deal.\n");
    return;
  }
  if (to == CMO_CRED_CASH) {
    // The root class's account takes the cash when there is a root class; the deal's cash is the
    // fallback.
    if (classp root = deal->items.cmo_root_classp) {
      root->class_account += amount;
      trace(deal, "---- Paid %.2f to class %s as %s\n", amount, cm_longname(&root->class_name), "excess int");
    } else {
      deal->items.rules.run.cmo_deal_cash += amount;
      trace(deal, "      Excess credit$ paid to account.\n");
    }
    return;
  }
  if (cm_credit_ignore_for(deal, c, CMO_CREDIT_FOR_PAYOUT) || to < 1 || to > deal->items.cmo_nblocks) return;
  const int32_t mode = deal->ocmop ? deal->ocmop->ocmo_ignore_credits : 0;
  // Switch 1 bars only the surplus block as a destination, while 2 and above bar every block. This
  // matters for credits that the ignore rule above exempts.
  if (mode >= 2 || (mode == 1 && to == deal->blocks.cmo_surplus_blkno)) return;
  const blkp b = cmo_blockno_p(deal, to);
  if (!b) return;
  b->blk_int_paid += amount;
  trace(deal, "      Excess credit$ paid as interest to %s\n", dbgname_from_blockno(deal, to).c_str());
}

} // namespace

double &cm_credit_balance(cmop deal, const cmo_credit *credit) {
  // Returns a reference into the deal's vector, so callers change the balance through it. The
  // vector must exist already; there is no fallback here.
  return deal->items.credit.cmo_vcred_balances[credit->cr_number];
}

double &cm_credit_payout_to_date(cmop deal, const cmo_credit *credit) {
  return deal->items.credit.cmo_vcred_payouts[credit->cr_number];
}

void cm_update_cred_claim_buckets_at_period_start(cmop deal, credp credit) {
  for (cbtp b = credit->cr_claim_buckets; b; b = b->cbt_next) {
    // Last period's new claims join the deferred amount before interest is computed, so they earn
    // from this period on. The new claim is then cleared for the period ahead.
    b->cbt_deferred += b->cbt_new_claim;
    b->cbt_new_claim = 0.0;
    b->cbt_period_int = 0.0;
    // Deferred interest is part of the base, so unpaid interest compounds.
    const double deferred = given(b->cbt_deferred) + given(b->cbt_deferred_int);
    if (deferred != 0.0) {
      const double rate = b->cbt_rate ? cm_eval_exprdbl(deal, &b->cbt_rate->value) : 0.0;
      // The rate is percent per year and 1200 turns it into a monthly fraction: 1200 deferred at 6
      // percent earns 6.
      b->cbt_period_int = deferred * rate / 1200.0;
      b->cbt_deferred_int += b->cbt_period_int;
    }
    b->cbt_period_work[0] = b->cbt_period_work[1] = 0.0;
  }
}

void credit_fund_earns_interest(cmop deal, credp credit) {
  // Cleared before any early return, so a period without earnings cannot carry the previous
  // interest into the credit's net claim.
  work(credit, CMO_CRW_INT_PERIOD) = 0.0;
  if (cm_credit_ignore_for(deal, credit, CMO_CREDIT_FOR_INTEREST)) return;
  // The result is a reference, so the interest added below lands on the same amount it was
  // computed from. The copy in the next statement keeps the value before interest for the accrual
  // and the trace.
  double &holder = cm_credit_val(deal, credit, cm_credit_balance(deal, credit),
                                 cm_credit_payout_to_date(deal, credit));
  const double value = holder;
  if (value < kNoValue) return;
  const blkp pseudo = credit->cr_pseudo_block;
  const bool pays = pseudo && cm_block_int_per(deal, pseudo, deal->curper);
  const double rate = reinvestment_rate(deal, *credit, pseudo, pays);
  const int32_t days = accrual_days(deal, *credit, pseudo, pays, value);
  const daycount *dc = credit->cr_reinvest_rate ? credit->cr_reinvest_rate->daycount.get() : nullptr;
  const double interest = cmo_calc_interest(deal, rate, dc, 0, value, days, deal->curdate, deal->curper);
  // Negative interest is dropped here too, not just tiny amounts.
  if (interest < kNothing) return;
  work(credit, CMO_CRW_INT_PERIOD) = interest;
  work(credit, CMO_CRW_INT_ACCUM) += interest;
  holder += interest;
  trace(deal, "\nCRED  %s earns at %.3f%%/yr on balance of $%.2f = $ %.2f%s\n      Balance now is $ %.2f\n",
        name_of(*credit), rate, value, interest, "", value + interest);
}

void cm_update_cred_blkp(cmop, credp credit) {
  const blkp b = credit->cr_block;
  if (!b) return;
  // Assigned rather than added, so the update can be repeated after each change in the flows. The
  // whole net claim goes in as interest and principal is set to 0.
  b->blk_int_paid = cm_calc_credit_net_claim(credit, work(credit, CMO_CRW_WITHDRAWALS),
                                             work(credit, CMO_CRW_DEPOSITS),
                                             work(credit, CMO_CRW_INT_PERIOD));
  b->blk_prin_paid = 0.0;
}

void cm_excess_credit_balance(cmop deal, credp credit, int32_t reason) {
  if (!credit->cr_has_balance_cap) return;
  // A release condition that evaluates to 0 keeps the excess in the fund.
  if (credit->cr_excess_release_when && cm_eval_expr(deal, credit->cr_excess_release_when) == 0.0) return;
  // A balance of 1050 against a cap of 1000 draws 50. A negative cap counts as 0, which makes the
  // whole balance excess.
  const double excess = cm_credit_balance(deal, credit) - cm_credit_balance_cap(deal, credit);
  if (excess >= kNothing) cm_draw_excess_credit(deal, credit, reason, excess);
}

void cm_draw_excess_credit(cmop deal, credp credit, int32_t reason, double amount) {
  // Only a reserve fund holds money to draw; other kinds pass through unchanged, which lets
  // callers offer any credit.
  if (amount < kNothing || credit->cr_kind != CMO_CRED_RESERVE_FUND) return;
  double &balance = cm_credit_balance(deal, credit);
  balance -= amount;
  // The draw counts as a withdrawal but leaves the payout to date alone, so it does not use up a
  // total payout cap.
  work(credit, CMO_CRW_WITHDRAWALS) += amount;
  work(credit, CMO_CRW_EXCESS_DRAWN) += amount;
  cm_update_cred_blkp(deal, credit);
  // An unknown reason falls back to the first text, keeping the index inside the table.
  const int32_t r = reason >= CMO_EXCESS_CLOSEOUT && reason <= CMO_EXCESS_BY_RULE ? reason : 0;
  trace(deal, "CRED  %s excess of $ %.2f drawn %s;\n      %s balance now $ %.2f\n", name_of(*credit),
        amount, kReasons[r], name_of(*credit), balance);
  send_excess(deal, credit, amount);
}

void cm_reset_credit_period_amounts(cmop deal) {
  cm_any_credit(deal, [&](credp c) {
    for (const int32_t slot : {CMO_CRW_DEPOSITS, CMO_CRW_WITHDRAWALS, CMO_CRW_EXCESS_DRAWN,
                               CMO_CRW_SHORTFALL_PAYOUTS, CMO_CRW_LOSS_PAYOUTS, CMO_CRW_COLL_INT})
      c->cr_run_work[slot] = 0.0;
    // The reference values record the balance and payout as they stand at the reset, before later
    // flows change them.
    c->cr_ref_balance = cm_credit_balance(deal, c);
    c->cr_ref_total_payout = cm_credit_payout_to_date(deal, c);
    return false;
  });
}

void cm_credit_closeout(cmop deal) {
  cm_any_credit(deal, [&](credp c) {
    // Draws the full balance without looking at the cap or the release condition. The amount is
    // passed by value, so reducing the balance inside the draw does not alter it.
    cm_draw_excess_credit(deal, c, CMO_EXCESS_CLOSEOUT, cm_credit_balance(deal, c));
    return false;
  });
}

double cm_calc_credit_net_claim(const cmo_credit *credit, double withdrawals, double deposits,
                                double interest) {
  const double flows = withdrawals - deposits;
  // Interest lowers the net claim of a reserve fund and raises that of other kinds. Withdrawals of
  // 100, deposits of 30 and interest of 5 give 65 for a reserve fund and 75 otherwise.
  const double net = credit->cr_kind == CMO_CRED_RESERVE_FUND ? flows - interest : flows + interest;
  const double scale = std::fabs(flows) + std::fabs(deposits) + std::fabs(interest);
  // Rounding residue that is tiny relative to the flows becomes exactly 0. When all flows are 0
  // the test fails, but the net is 0 anyway.
  return std::fabs(net) < 1e-12 * scale ? 0.0 : net;
}
