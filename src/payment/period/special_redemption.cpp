// The special redemption of a month without payment rules (see special_redemption.h).
#include "payment/period/special_redemption.h"

#include <algorithm>

#include "api/ocmo_deal.h"
#include "clock/block_dates.h"
#include "collateral/groups/coll_balances.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/groups.h"
#include "parser/front/expr_eval.h"
#include "payment/enhancement/collection_interest.h"
#include "payment/interest/block_coupons.h"
#include "payment/interest/block_earnings.h"
#include "payment/period/period_loop.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/writedowns/block_writedown.h"
#include "payment/writedowns/writedown_state.h"

namespace {

// A block with less balance than this is left out of the redemption.
constexpr double kLiveBalance = 0.009999999999;
// The excess below which nothing (more) is redeemed.
constexpr double kExcess = 0.01;
// A group 0 balance at or below it gives no next-month interest by the balance ratio.
constexpr double kNoBalance = 0.01;
// The days of a month of interest.
constexpr int32_t kMonthDays = 30;
// The deal's cash-flow reinvestment setting from which the collection account earns interest.
constexpr int8_t kReinvestmentOn = 5;

double cell(const double *v, int32_t p, int32_t len) { return v && p >= 0 && p <= len ? v[p] : 0.0; }

// Walks back from the period before the current one to the latest period in which the block
// pays interest; it stops at the period before the run's first period, which it returns when
// no later period pays.
int32_t last_pay_per(cmop deal, blkp b) {
  const int32_t floor = std::max(deal->clock.startper - 1, 0);
  int32_t p = deal->curper - 1;
  while (p > floor && !cm_block_pays_int_at(deal, b, p, CMO_OPTREDEEM_DUE_BIT)) --p;
  return std::max(p, floor);
}

bool redeemable(const block *b) { return cm_block_takes_writedowns(b) && b->blk_curbal >= kLiveBalance; }

// What the bonds are due by the next payment: their interest since their last payment, the
// latest of those periods and the balance of the bonds that are not notional.
struct bonds_due {
  double interest = 0.0;
  int32_t last_pay = 0;
  double balance = 0.0;
};

bonds_due interest_due(cmop deal) {
  bonds_due due;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (!redeemable(b)) continue;
    const int32_t p = last_pay_per(deal, b);
    due.last_pay = std::max(due.last_pay, p);
    b->blk_curcpn = cmo_get_block_coupon(deal, b, 1);
    due.interest += cmo_earnings_on_block(deal, b, (deal->curper - p + 1) * kMonthDays, 0);
    if (!b->blk_notional) due.balance += b->blk_curbal;
  }
  return due;
}

// Next month's collateral interest: group 0's interest of the next collateral period, or, when
// `closing_sched_flag` is set, this period's interest scaled by the balance's decline.
double next_month_cash(cmop deal, const mb &m) {
  const int32_t per = deal->clock.collatper, len = deal->vect_len;
  if (!deal->closing_sched_flag) return cell(m.mb_vinterest, per + 1, len);
  const double before = cell(m.mb_vbalance, per - 1, len);
  if (before <= kNoBalance) return 0.0;
  return cell(m.mb_vbalance, per, len) / before * cell(m.mb_vinterest, per, len);
}

// The days the collateral's cash waits for its payment: the delay of the deal's weighted-average
// pool (0 without one).
int32_t cash_delay_days(const group *g0) { return g0->gp_wavg_pip ? g0->gp_wavg_pip->pi_delay_days : 0; }

// Redeems bonds in block order while the excess lasts; returns the principal redeemed. Each
// block is paid its principal and the interest accrued on it since its last payment.
double redeem(cmop deal, double excess, double rate) {
  double &cash = deal->items.rules.run.cmo_deal_cash;
  double total = 0.0;
  for (blkp b = deal->items.cmo_blkp_list; b && excess >= kExcess; b = b->blk_next) {
    if (!redeemable(b)) continue;
    const double bal = b->blk_curbal;
    b->blk_curcpn = cmo_get_block_coupon(deal, b, 1);
    const int32_t p = last_pay_per(deal, b);
    const double accrued = cmo_earnings_on_block(deal, b, (deal->curper - p) * kMonthDays, 0);
    const double month = cmo_earnings_on_block(deal, b, kMonthDays, 0);
    // What redeeming one unit of balance takes off the excess: its next month's interest, less
    // what the unit and its accrued interest would have earned in the collection account.
    const double cover = month / bal - (accrued / bal + 1.0) * kMonthDays * rate;
    const double amount = std::min(cover > 0.0 ? excess / cover : bal, bal);
    const double interest = accrued * amount / bal;
    cm_block_writedown &wd = cm_block_wd(deal, b);
    wd.xint_paid = wd.xint_paid_copy = wd.redeemed_xint = interest;
    wd.credit_prin = wd.redeemed_prin = amount;
    // The posting takes the block's period interest and principal paid into the tranche's
    // record: the redemption's amounts join them there, as the cash they took left the deal.
    b->blk_int_paid += interest;
    b->blk_prin_paid += amount;
    cash -= interest;
    b->blk_curbal -= amount;
    cash -= amount;
    excess -= amount * cover;
    total += amount;
  }
  return total;
}

// The redemption's trace figures.
struct redemption_figures {
  double cash = 0.0, next_month = 0.0, available = 0.0, interest = 0.0, principal = 0.0;
};

void trace_redemption(cmop deal, const mb &m, double bond_value, const redemption_figures &f,
                      double redeemed) {
  if (!cm_dbg_window_open(deal)) return;
  const cmo_clock &c = deal->clock;
  cm_rule_trace(deal,
                "\n\n\n==== CLOCK MONTH# %d  @ %ld (Curper %d)  SPECIAL REDEMPTION\n     "
                "Deal_balance = %.2f, Bondvalue = %.2f \n     Coll_cashflow = %.2f, Coll_balance = "
                "%.2f \n     Collection_account  = %.2f, Next_month_cashflow  = %.2f \n     "
                "Total_cash_available = %.2f \n     Interest_due = %.2f, Principal_due = %.2f, \n  "
                "   Total_due = %.2f, Redemption_amt = %.2f\n",
                cm_clock_month(deal), static_cast<long>(deal->curdate), deal->curper,
                deal->items.rules.run.pay.cmo_deal_bal, bond_value,
                cell(m.mb_vcashflow, c.collatper, deal->vect_len), cm_coll_bal_lagmon(deal, 0, 0),
                f.cash, f.next_month, f.available, f.interest, f.principal,
                f.interest + f.principal, redeemed);
}

// Whether the deal redeems at all: bond-value information, past its first payment interval, a
// seasoned deal, and `closing_sched_flag` clear unless a collateral override is given.
bool redeems(cmop deal) {
  if (!deal->bv.has_bvinfo) return false;
  if (deal->curper <= std::max(deal->clock.dci.dci_freq, 1)) return false;
  if (deal->open_mode == OCMODEAL_NEW) return false;
  return !deal->closing_sched_flag || deal->store.coll_override_nper != 0;
}

} // namespace

void cm_drop_special_redemption_credits(cmop deal) {
  for (cm_block_writedown &wd : cm_period_run(deal).writedowns.blocks) {
    wd.credit_prin -= wd.redeemed_prin;
    wd.xint_paid -= wd.redeemed_xint;
    wd.redeemed_prin = wd.redeemed_xint = 0.0;
  }
}

void cm_pay_special_redemption(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    cm_block_writedown &wd = cm_block_wd(deal, b);
    wd.credit_prin = wd.xint_paid = wd.redeemed_prin = wd.redeemed_xint = 0.0;
  }
  if (!redeems(deal)) return;
  group *g0 = cm_group_at(deal, 0);
  if (!g0) {
    cm_group_errdieno(deal, 0);
    return;
  }
  const mb &m = g0->run.gp_mb;
  redemption_figures f;
  f.cash = deal->items.rules.run.cmo_deal_cash;
  const double a = next_month_cash(deal, m);
  double rate = 0.0, reinvested = 0.0;
  if (deal->hdr.cmo_cf_reinv_mode >= kReinvestmentOn) {
    cm_get_cashflow_reinv_rate(deal, &rate);
    rate = std::max(rate, 0.0);
    reinvested = a * cash_delay_days(g0) * rate + f.cash * kMonthDays * rate;
  }
  f.next_month = a + reinvested;
  f.available = f.cash + f.next_month;
  const bonds_due due = interest_due(deal);
  f.interest = due.interest;
  const int32_t k = due.last_pay - (deal->clock.startper - 1);
  double *bv = g0->run.GP_vbondvals;
  const int32_t per = deal->clock.collatper;
  const double now = cell(bv, per, deal->vect_len);
  const double before = deal->bv.cmo_bv_pay_to ? due.balance : cell(bv, k, deal->vect_len);
  f.principal = before - now;
  const double redeemed = redeem(deal, f.interest + f.principal - f.available, rate);
  if (redeemed <= 0.0) return;
  if (bv && k >= 0 && k <= deal->vect_len) bv[k] -= redeemed;
  trace_redemption(deal, m, now, f, redeemed);
}
