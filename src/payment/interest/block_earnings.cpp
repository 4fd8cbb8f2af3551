// Accrual days and earnings of a block (see payment/interest/block_earnings.h).
#include "payment/interest/block_earnings.h"

#include <cmath>

#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "clock/tranche_balances.h"
#include "clock/tranche_dates.h"
#include "collateral/groups/coll_queries.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/hedges.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/actions/hedge_pay.h"
#include "payment/interest/block_coupons.h"
#include "payment/interest/block_interest.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"
#include "util/payday_date.h"

namespace {

// Interest this small counts as none.
constexpr double kInterestFloor = 5e-05;
// No limit on a block's interest.
constexpr double kNoLimit = 1e20;
// The check of an accrual end that the stage's business day moves past the block's own.
constexpr int32_t kStageEndCheckLevel = 10;
constexpr char kStageEndLaterMsg[] =
    "For deal %.200s tranche/block %s real tranche businessday adjusted accrual end date %ld "
    "later than %s paydate %ld ";

int32_t delay_days(const block *b) { return b->blk_delay > 0 ? b->blk_delay : 0; }

int32_t minus_30360(int32_t date, int32_t days) {
  return days ? add_yyyymmdd_standard(date, -days, 0, 1, nullptr, nullptr, nullptr) : date;
}

// The date adjusted by the given rule, or by the rule of the block's stage in force at the date;
// `adjusted` learns whether a rule applied.
int32_t adjust_end(cmop deal, blkp b, businessday *bizday, int32_t date, bool *adjusted) {
  if (!bizday) {
    const int32_t out = cm_adjust_block_bday(deal, b, date);
    const businessday *rec = cm_block_stage_in_force(deal, b, date)->stage_busday.get();
    *adjusted = *adjusted || (rec && rec->convention > BD_NONE) || date % 100 > 28;
    return out;
  }
  if (bizday->convention <= BD_NONE && date % 100 <= 28) return date;
  *adjusted = true;
  return cmo_adjust_bday(deal, date, bizday, deal->conv.forced_bd.get(),
                         b->blk_cur_stage->stage_daycount.get(), deal->conv.forced_dc.get());
}

// A real tranche's block that takes its stage's business day must not end its accrual later
// than its own business-day rule would: a stage rule that moves the end past the pay date while
// the block's rule moves it earlier is reported (a graded check of level 10).
void check_stage_bizday_end(cmop deal, blkp b, int32_t paydate, int32_t unadjusted_end,
                            int32_t end) {
  if (end <= paydate || !b->b_stage_bizday) return;
  if (b->blk_tr_kind != CMO_TK_ORDINARY && b->blk_tr_kind != CMO_TK_EXCHANGE) return;
  businessday *own = b->blk_accrual_busday_given ? b->blk_accrual_busday.get()
                                                 : b->blk_base_stage.stage_busday.get();
  const bool has_rule = own && own->convention > BD_NONE;
  const int32_t own_end =
      has_rule ? cmo_adjust_bday(deal, unadjusted_end, own, deal->conv.forced_bd.get(),
                                 b->blk_cur_stage->stage_daycount.get(), deal->conv.forced_dc.get())
               : unadjusted_end;
  if (own_end >= end) return;
  cm_graded_errdief(deal, kStageEndCheckLevel, kStageEndLaterMsg, deal->deal_name.c_str(),
                    dbgname_from_blockno(deal, b->blk_no).c_str(), static_cast<long>(end),
                    has_rule ? "businessday adjusted" : "", static_cast<long>(own_end));
}

// The block's first accrual period, which starts at its dated date (a block without one accrues
// its first period like any other).
bool first_period(const block *b, int32_t paydate, int32_t period) {
  if (b->blk_dated_date <= 0) return false;
  const stage *s = b->blk_cur_stage;
  const bool early = (b->b_first_paydate > 0 && paydate <= b->b_first_paydate) ||
                     (s->stage_nextpay > 0 && paydate <= s->stage_nextpay) ||
                     b->b_first_pay_per < s->stage_first_pay_per;
  return early && period <= s->stage_first_pay_per;
}

// The period cannot be a standard one for the block's day count.
bool nonstandard_daycount(cmop deal, const block *b, int32_t code) {
  const daycount *dc = b->blk_cur_stage->stage_daycount.get();
  if ((dc && dc->method != DC_30360) || code != 0 || b->blk_base_stage.stage_next ||
      deal->conv.forced_dc)
    return true;
  return dc && dc->bond;
}

double interest_limit(cmop deal) {
  const cmo_rule_run &run = deal->items.rules.run;
  switch (deal->blocks.cmo_no_neg_mode) {
    case 'A':
      return run.cmo_deal_cash;
    case 'I':
      return cm_coll_int(deal, 0, 1) - deal->intstep.bond_int_optimal;
    case 'S':
      return run.cmo_deal_cash - (run.cmo_bv + run.cmo_accrual);
    default:
      return kNoLimit;
  }
}

// The balance the block accrues on; an INTBAL_DELAY the engine does not know accrues on 0.
double accruing_balance(cmop deal, blkp b) {
  if (b->blk_intbal_delay == 0) {
    if (b->blk_cpnbal_notional) return cm_notional_blkbal2(deal, b, 0, 1, 1, -1);
    if (b->blk_notional) return cm_notional_blkbal2(deal, b, 1, 1, 1, -1);
    b->blk_accr_bal = b->blk_curbal;
    return b->blk_curbal;
  }
  if (b->blk_intbal_delay == 1) {
    if (b->blk_cpnbal_notional)
      cm_graded_errdief(deal, 1, "Currently, intbal_delay bond can't be couponbal_notional (%d)",
                        b->blk_no);
    return b->blk_accr_bal;
  }
  cm_graded_errdief(deal, 1, "Currently, only intbal_delay = 1 is implemented (%d)",
                    static_cast<int>(b->blk_intbal_delay));
  return 0.0;
}

// The interest before limits: IRR, plain, BOND regular or by the day count, split at a reset.
double raw_interest(cmop deal, blkp b, double balance, int32_t days, bool split, double *diff) {
  if (const cmo_irr *irr = cm_block_irr(deal, b))
    return cm_irr_block_interest(deal, b, irr, balance, days);
  const double rate = b->blk_curcpn;
  if (split) {
    double whole = 0.0;
    const double i = cmo_calc_block_interest(deal, b, &b->b_rate_reset, b->blk_prev_cpn, &whole,
                                             balance, days, deal->curdate, deal->curper);
    *diff = whole - i;
    return i;
  }
  const daycount *dc = b->blk_cur_stage->stage_daycount.get();
  if (!dc) return balance * rate / 36000.0 * days;
  if (dc->bond && !b->b_irregular_per) {
    return balance * rate / 1200.0 * cm_stage_interval(*b->blk_cur_stage);
  }
  return cmo_calc_block_interest(deal, b, nullptr, 0.0, nullptr, balance, days, deal->curdate,
                                 deal->curper);
}

void trace_limit(cmop deal, blkp b, double interest, double limit) {
  if (!cm_dbg_window_open(deal)) return;
  char line[400];
  std::snprintf(line, sizeof line,
                "iiii  %7s Interest ($%.2f MAXed to) $%.2f  =%10.5f%% * $%14.2f\n",
                dbgname_from_blockno(deal, b->blk_no).c_str(), interest, limit, b->blk_curcpn,
                b->blk_accr_bal);
  cmo_dbg_io(deal, 0, line);
  cm_enter_or_expr(deal);
}

// A hedge's block earns nothing once the hedge is terminated, unless its tranche follows a leg
// whose termination payment is not settled yet.
bool earns_nothing_as_terminated_hedge(cmop deal, const block *b) {
  const tranche *t = b->blk_trp;
  if (!t || t->t_kind != CMO_TK_PSEUDO || !t->t_hedgep) return false;
  if (!cm_hedge_terminated(deal, t->t_hedgep, deal->curdate)) return false;
  return !t->t_hedge_legp || (t->t_hedge_legp->hleg_state & CMO_HLEG_TERM_SETTLED) != 0;
}

}  // namespace

cmo_irr *cm_block_irr(cmop deal, const block *b) {
  if (b->blk_trp && b->blk_trp->t_irrp) return b->blk_trp->t_irrp;
  for (cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next)
    if (&irr->irr_blk == b) return irr;
  return nullptr;
}

// An EXCHANGE block is no bond: it stands for bonds that draw their own interest, and it is
// paid from nowhere.
bool cm_is_bond_block(cmop deal, const block *b) {
  if (b->blk_pseudo || b->blk_pseudo_kind != 0) return false;
  if (b->blk_tr_kind != CMO_TK_ORDINARY) return false;
  if (b->blk_classp && b->blk_classp->class_pseudo_blkp == b) return false;
  return !cm_block_irr(deal, b);
}

int32_t cm_block_daycount_code(const block *b, int32_t period) {
  const daycount *dc = b->blk_cur_stage->stage_daycount.get();
  return dc ? cm_daycount_method(dc, nullptr, period) : 0;
}

int32_t cm_count_block_ndays_accrue_int(cmop deal, blkp block, int32_t date, int32_t code,
                                        businessday *bizday, int32_t mode) {
  const stage *s = block->blk_cur_stage;
  const int32_t period = cm_deal_paydate_to_curper(deal, date);
  const int32_t paydate = cm_date_with_payday(date, cm_get_block_paydd(deal, block, period));
  const int32_t delay = delay_days(block);
  const int32_t back = s->stage_freq < 2 ? 1 : s->stage_freq;
  bool first = first_period(block, paydate, period);
  bool standard = !first;
  int32_t start = 0;
  if (!first) {
    if (!block->blk_intpay_when_expr &&
        !cm_all_blocks_int_per(deal, period, CMO_OPTREDEEM_DUE_BIT)) {
      start = addmo_yyyymmdd(paydate, -back);
    } else {
      start = block->b_accr_start_date > 0
                  ? block->b_accr_start_date
                  : cm_blk_paydate_to_prev_int_paydate(deal, block, paydate);
      standard = false;
    }
  }
  if (mode && mode != CMO_ACCRUAL_RESET_ONLY)
    block->b_irregular_per = start == addmo_yyyymmdd(paydate, -s->stage_freq) ? 0 : 1;
  if (block->b_accr_start_date > 0 && !first && block->b_accr_start_date != start) {
    start = block->b_accr_start_date;
    standard = false;
  }
  int32_t accrual_start = first ? block->blk_dated_date : minus_30360(start, delay);
  const int32_t unadjusted_end = minus_30360(paydate, delay);
  bool adjusted = false;
  if (!first) accrual_start = adjust_end(deal, block, bizday, accrual_start, &adjusted);
  int32_t end = adjust_end(deal, block, bizday, unadjusted_end, &adjusted);
  if (adjusted) standard = false;
  check_stage_bizday_end(deal, block, paydate, unadjusted_end, end);
  const int32_t terminate = deal->clock.terminate_date;
  if (terminate > 0 && terminate < end) end = cmo_adjust_terminate_date(deal, end, unadjusted_end);
  daycount one_code;
  one_code.method = static_cast<uint8_t>(code);
  const daycount *dc = code ? &one_code : s->stage_daycount.get();
  const int32_t days = cm_daycount(dc, deal->conv.forced_dc.get(), period, end, accrual_start);
  if (mode && mode != CMO_ACCRUAL_RESET_ONLY)
    block->b_std_days = standard && !nonstandard_daycount(deal, block, code) ? days : 0;
  if (mode) cm_setup_block_int_reset_addl_info(deal, block, paydate, accrual_start, end, dc);
  return days;
}

double cm_irr_block_interest(cmop deal, blkp block, const cmo_irr *irr, double balance,
                             int32_t days) {
  if (irr->irr_compound == 0) balance = irr->irr_balance;
  const daycount *dc = block->blk_cur_stage->stage_daycount.get();
  const double years = days / cmo_daycount_denom(deal, dc, deal->conv.forced_dc.get(), deal->curper,
                                                 deal->curdate, days);
  const double rate = block->blk_curcpn;
  if (irr->irr_compound != 2) return balance * rate * 0.01 * years;
  const double base = 1.0 + rate / 100.0;
  const double factor = base > 0.0 ? std::exp(std::log(base) * years) : 0.0;
  return balance * (factor - 1.0);
}

double cmo_earnings_on_block(cmop deal, blkp block, int32_t days, int32_t mode) {
  double limit = kNoLimit;
  bool split = false;
  if (mode == 1) {
    if (block->b_int_per == deal->curper) return block->blk_period_int;
    if (block->b_int_per == CMO_INT_PER_COMPUTING) {
      cm_graded_errdief(deal, 1, "Recursive reference on optimalint calc (deal %s tranche %s)",
                        deal->deal_name.c_str(), dbgname_from_blockno(deal, block->blk_no).c_str());
      return block->blk_period_int;
    }
    block->b_int_per = CMO_INT_PER_COMPUTING;
    block->blk_period_int = 0.0;
    block->b_int_reset_diff = 0.0;
    block->blk_curcpn = cmo_get_block_coupon(deal, block, 0);
    // The first-period run leaves the coupon it started with for the later runs.
    if (deal->store.first_period_run && block->blk_first_coupon == CMO_UNSET_AMOUNT)
      block->blk_first_coupon = block->blk_curcpn;
    split = block->blk_float == 2 && block->b_rate_reset.rr_reset_date > 0;
    limit = interest_limit(deal);
  }
  double interest = 0.0;
  double diff = 0.0;
  if (!earns_nothing_as_terminated_hedge(deal, block)) {
    double balance = 0.0;
    if (mode == 2) {
      // The one-shot balance the period driver handed over, used once.
      double &one_shot = cm_period_run(deal).balred_last_x;
      balance = one_shot;
      one_shot = 0.0;
    } else {
      balance = accruing_balance(deal, block);
    }
    interest = raw_interest(deal, block, balance, days, split, &diff);
  }
  if (std::fabs(interest) < kInterestFloor) interest = 0.0;
  if (mode == 1) block->b_int_raw = interest;
  if (interest > limit) {
    trace_limit(deal, block, interest, limit);
    interest = limit;
  }
  if (mode != 1) return interest;
  if (block->blk_nonpay_balred == 1) block->b_balred_int_at_calc = block->b_balred_int_accum;
  block->b_int_per = deal->curper;
  block->blk_period_int = interest;
  block->b_int_reset_diff = diff;
  block->b_beg_accr_bal = block->blk_accr_bal;
  if (cm_is_bond_block(deal, block) && !block->b_excl_optimal)
    deal->intstep.bond_int_optimal += interest;
  return interest;
}

void cm_block_earnings_if_due(cmop deal, blkp block) {
  if (block->b_int_per != deal->curper && cm_block_is_due(deal, block) &&
      deal->curper >= deal->clock.startper)
    cmo_earnings_on_block(deal, block, block->b_ndays_accrue, 1);
}
