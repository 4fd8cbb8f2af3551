// Hedge payments (see hedge_pay.h).
#include "payment/actions/hedge_pay.h"

#include <algorithm>
#include <cmath>

#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/definevar.h"
#include "deal/items/lookups.h"
#include "deal/items/standardized_vars.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_eval.h"
#include "payment/actions/pay_record_amounts.h"
#include "payment/interest/amount_interest.h"
#include "payment/interest/block_earnings.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/source_deduction.h"
#include "symbols/functions/stdvar_eval.h"
#include "util/calendar.h"
#include "util/error_record.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_HEDGE_NEGATIVE_OPTPMT[] =
    "HEDGE (\"%s\", \"%s\") new optpmt calculated is negative (%.2f)";

namespace {

// Leg state bits.
constexpr int32_t kShortfallInterestDone = 1;
constexpr int32_t kTermSettled = CMO_HLEG_TERM_SETTLED;

// Present-value modes of the run (class_pv_mode).
constexpr int32_t kPvNoTermination = 1;
constexpr int32_t kPvTerminatePer = 2;
constexpr int32_t kPvAfterRedemption = 4;
constexpr int32_t kPvHedgeLeg = 7;

constexpr double kNothing = 5e-5;

// The index sub-name of a leg's rate formula.
constexpr const char kIacContext[] = "IAC";

bool traced(cmop deal) { return cm_dbg_window_open(deal) != 0; }

bool is_term(const hleg *l) { return l->hl_role == CMO_HLEG_TERMINATION; }
bool settled(const hleg *l) { return (l->hleg_state & kTermSettled) != 0; }

// The deal's CALC_HEDGE_TERM_PMTS variable says no termination payments this period: its value
// at the current collateral period truncates to 0.
bool term_pmts_off(cmop deal) {
  const definevar *var = cm_find_stdvar(deal, CMO_STD_CALC_HEDGE_TERM_PMTS, 0);
  if (!var) return false;
  return std::trunc(cm_eval_stdvar(deal, var->symvar_slot, deal->clock.collatper, nullptr)) == 0.0;
}

// Whether the leg is active this period and whether its amount is computed.
void activity(cmop deal, const hedge *h, const hleg *leg, bool &active, bool &compute) {
  const bool terminated = cm_hedge_terminated(deal, h, deal->curdate) != 0;
  if (is_term(leg)) {
    active = terminated || deal->curper == deal->clock.optredeem_per;
    compute = active && !settled(leg) && !term_pmts_off(deal);
    return;
  }
  active = compute = !terminated;
  if (terminated && leg->hl_termination_leg && !settled(leg->hl_termination_leg))
    compute = !term_pmts_off(deal);
}

// The leg's UNPAID_INT_RATE for the period: a formula is evaluated (its indexes read under the
// IAC sub-name) and its value becomes the record's rate.
double unpaid_rate(cmop deal, intrate *rate) {
  if (!rate->value.expr) return rate->value.value;
  const cm_restore_on_exit<const char *> context(deal->items.rules.run.eval_context, kIacContext);
  rate->value.value = cm_eval_expr(deal, rate->value.expr);
  return rate->value.value;
}

// Interest on the carried shortfall, once a period, at the leg's UNPAID_INT_RATE: with a day
// count, for the days from one month before the current date to it; else a month of rate / 1200.
void shortfall_interest(cmop deal, const hedge *h, hleg *leg, bool active) {
  if (leg->hleg_state & kShortfallInterestDone) return;
  leg->hleg_state |= kShortfallInterestDone;
  intrate *rate = leg->hl_unpaid_int_rate.get();
  if (!rate || leg->hleg_shortfall < 0.0005 || !active) return;
  const double r = unpaid_rate(deal, rate);
  double interest = leg->hleg_shortfall * r / 1200.0;
  if (const daycount *dc = rate->daycount.get()) {
    const int32_t end = deal->curdate;
    const int32_t days = cm_daycount(dc, nullptr, deal->curper, end, addmo_yyyymmdd(end, -1));
    interest = cmo_calc_interest(deal, r, dc, 0, leg->hleg_shortfall, days, end, deal->curper);
  }
  leg->hleg_shortfall += interest;
  if (traced(deal))
    cm_rule_trace(deal,
                  "HEDGE (\"%s\", \"%s\") int on shortfall calculated = $%.2f (total $%.2f)\n",
                  h->hg_name, leg->hl_name, interest, leg->hleg_shortfall);
}

// The block's optimal interest of the period. A block whose interest the interest step has not
// computed yet (a hedge asked about before it) gets its earnings computed now, when its interest
// is due this period and the run has started.
double optimal_interest(cmop deal, blkp b) {
  cm_block_earnings_if_due(deal, b);
  return b->b_int_per == deal->curper ? b->blk_period_int : 0.0;
}

// A FORMULA leg's amount. In a deal paying less often than monthly the formula's indexes are
// those of the start of the pay period: the index date moves back by the deal's index offset
// and all but one month of the pay frequency.
double formula_amount(cmop deal, const hleg *leg) {
  cmo_clock &c = deal->clock;
  const int32_t freq = c.dci.dci_freq;
  if (freq <= 1) return cm_eval_expr(deal, leg->hl_formula);
  const cm_restore_on_exit<int32_t> kept(
      c.idx_need_date, addmo_yyyymmdd(deal->curdate, -(c.dci.dci_idx_deal_offset + freq - 1)));
  return cm_eval_expr(deal, leg->hl_formula);
}

// The leg's amount by its basis: over the referenced tranche's blocks, or its formula.
double basis_amount(cmop deal, const hleg *leg) {
  if (leg->hl_type == CMO_HLEG_FORMULA) return leg->hl_formula ? formula_amount(deal, leg) : 0.0;
  const trp t = cmo_trancheno_p(deal, leg->hl_tranche);
  if (!t) return 0.0;
  double sum = 0.0;
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    const blkp b = l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no);
    if (!b) return sum;
    switch (leg->hl_type) {
    case CMO_HLEG_OPTIMAL_INTPMT: sum += optimal_interest(deal, b) * l->int_share; break;
    case CMO_HLEG_INTPMT: sum += b->blk_int_paid * l->int_share; break;
    case CMO_HLEG_PRINCPMT: sum += b->blk_prin_paid * l->prin_share; break;
    case CMO_HLEG_CASHFLOW:
      sum += b->blk_int_paid * l->int_share + b->blk_prin_paid * l->prin_share;
      break;
    default: break;
    }
  }
  return sum;
}

// The floor at zero of an active leg's amount; an amount below -0.01 is reported first.
void floor_amount(cmop deal, const hedge *h, hleg *leg) {
  if (leg->hleg_amt < -0.01) {
    const int32_t level = deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE;
    cm_graded_errdief(deal, level, CMO_MSG_HEDGE_NEGATIVE_OPTPMT, h->hg_name, leg->hl_name,
                      leg->hleg_amt);
    if (traced(deal))
      cm_rule_trace(deal, "HEDGE (\"%s\", \"%s\") new optpmt calculated = $%.2f, floored to 0.00\n",
                    h->hg_name, leg->hl_name, leg->hleg_amt);
  }
  leg->hleg_amt = 0.0;
}

// The leg's amount, computed once a period.
double compute_amount(cmop deal, hedge *h, hleg *leg, int32_t mode, bool active, bool compute) {
  leg->hleg_state |= CMO_HLEG_AMOUNT_COMPUTED;
  leg->hleg_amt = 0.0;
  if (compute) {
    leg->hleg_amt = basis_amount(deal, leg);
    if (is_term(leg)) {
      if (cm_hedge_terminated(deal, h, deal->curdate))
        leg->hleg_amt += cm_addon_optpmt_for_termleg(deal, h, leg);
      const double over = cm_access_hleg_term_pmt_override(deal, leg, 0.0, 0);
      if (over != CMO_HLEG_NO_OVERRIDE) leg->hleg_amt = over;
      leg->hleg_state |= kTermSettled;
    }
  }
  if (leg->hleg_amt < 0.0 && mode != 2 && active) floor_amount(deal, h, leg);
  leg->hleg_optpmt = leg->hleg_amt;
  if (leg->hl_flags & CMO_HLEG_INCLUDE_SHORTFALLS_IN_OPTIMAL) {
    leg->hleg_amt += leg->hleg_shortfall;
    leg->hleg_shortfall = 0.0;
  }
  if (active) leg->hleg_topay = leg->hleg_amt;
  if (traced(deal))
    cm_rule_trace(deal, "HEDGE (\"%s\", \"%s\") optpmt calculated = $%.2f\n", h->hg_name,
                  leg->hl_name, leg->hleg_amt);
  return leg->hleg_topay;
}

// The netting factors of one direction (index 0 DEAL_PAYS, 1 DEAL_RECEIVES).
struct side {
  double p = 0.0, n = 0.0;     // positive amounts, and the size of the others
  double pos = 1.0, neg = 1.0; // their factors
  double carry = 0.0;          // a rest given to the direction's first leg
};

int32_t side_of(const hleg *l) { return l->hl_direction == CMO_HLEG_DEAL_RECEIVES ? 1 : 0; }

} // namespace

int32_t cm_hedge_terminate_date(cmop deal, const hedge *h) {
  if (h->hg_termination_date > 0) return h->hg_termination_date;
  // The forecast date is the variable's first value.
  if (h->hg_termdate_var)
    return static_cast<int32_t>(cm_eval_stdvar(deal, h->hg_termdate_var->symvar_slot, 1, nullptr));
  return 0;
}

int32_t cm_hedge_terminated(cmop deal, const hedge *h, int32_t date) {
  const int32_t m = deal->run.class_pv_mode;
  if (m == kPvHedgeLeg) return 0;
  const cmo_clock &c = deal->clock;
  if (c.optredeem_per > 0 && deal->curper > c.optredeem_per) {
    const bool at_terminate = deal->curper == c.terminate_per;
    if (!((m & kPvTerminatePer) && at_terminate)) {
      if (!(m & kPvAfterRedemption)) return 1;
      if (at_terminate) return 1;
    }
  }
  if (m & kPvNoTermination) return 0;
  const int32_t d = cm_hedge_terminate_date(deal, h);
  return d > 0 && date >= d;
}

double cm_hedge_amttopay(cmop deal, hedge *h, hleg *leg, int32_t mode) {
  bool active = false, compute = false;
  activity(deal, h, leg, active, compute);
  shortfall_interest(deal, h, leg, active);
  if (mode == 1)
    return active && !(leg->hl_flags & CMO_HLEG_INCLUDE_SHORTFALLS_IN_OPTIMAL) ? leg->hleg_shortfall
                                                                                : 0.0;
  if (leg->hleg_state & CMO_HLEG_AMOUNT_COMPUTED) return leg->hleg_topay;
  if ((leg->hl_flags & CMO_HLEG_NEG_OPTPMT_TO_OPPOSITE) && mode != 2 && active) {
    cm_hedge_calc_optpmt_all_legs(deal, h);
    return leg->hleg_topay;
  }
  return compute_amount(deal, h, leg, mode, active, compute);
}

double cm_addon_optpmt_for_termleg(cmop deal, hedge *h, const hleg *termleg) {
  double sum = 0.0;
  for (hleg *l = h->hg_legs; l; l = l->hl_next) {
    if (is_term(l) || l->hl_direction != termleg->hl_direction) continue;
    cm_hedge_amttopay(deal, h, l, 0);
    sum += l->hleg_amt;
    l->hleg_state |= kTermSettled;
  }
  return sum;
}

void cm_hedge_calc_optpmt_all_legs(cmop deal, hedge *h) {
  side s[2];
  for (hleg *l = h->hg_legs; l; l = l->hl_next) {
    cm_hedge_amttopay(deal, h, l, 2);
    if (is_term(l)) continue;
    side &d = s[side_of(l)];
    if (l->hleg_optpmt > 0.0) d.p += l->hleg_optpmt;
    else d.n += std::fabs(l->hleg_optpmt);
  }
  if ((s[0].n == 0.0 && s[1].n == 0.0) || cm_hedge_terminated(deal, h, deal->curdate)) return;
  for (side &d : s) {
    if (!(d.n > 0.0)) continue;
    if (d.n < d.p) {
      d.pos = 1.0 - d.n / d.p;
      d.neg = 0.0;
    } else {
      d.pos = 0.0;
      d.neg = 1.0 - d.p / d.n;
    }
    d.n *= d.neg;
  }
  if (s[0].n > 0.0 && s[1].n > 0.0) {
    const bool first = s[0].n > s[1].n;
    const double g0 = first ? 1.0 - s[1].n / s[0].n : 0.0;
    const double g1 = first ? 0.0 : 1.0 - s[0].n / s[1].n;
    s[0].n *= g0;
    s[0].neg *= g0;
    s[1].n *= g1;
    s[1].neg *= g1;
  }
  for (int32_t i = 0; i < 2; ++i) {
    side &d = s[i], &o = s[1 - i];
    if (!(d.n > 0.0)) continue;
    if (o.p > 0.0) o.pos += d.n / o.p;
    else o.carry = d.n;
    d.neg = 0.0;
  }
  for (hleg *l = h->hg_legs; l; l = l->hl_next) {
    if (is_term(l)) continue;
    side &d = s[side_of(l)];
    const double x = l->hleg_optpmt * (l->hleg_optpmt > 0.0 ? d.pos : d.neg) + d.carry;
    d.carry = 0.0;
    if (x == l->hleg_optpmt) continue;
    const double old = l->hleg_amt;
    l->hleg_amt += x - l->hleg_optpmt;
    l->hleg_topay = l->hleg_amt;
    if (traced(deal))
      cm_rule_trace(deal, "HEDGE (\"%s\", \"%s\") optpmt adjusted from %.2f to %.2f\n", h->hg_name,
                    l->hl_name, old, l->hleg_amt);
  }
}

double cm_access_hleg_term_pmt_override(cmop, hleg *leg, double value, int32_t set) {
  if (set) leg->hleg_term_override = value;
  return leg->hleg_term_override;
}

double cm_hedge_makepmt(cmop deal, hedge *h, hleg *leg, int32_t shortfall_only, double factor) {
  factor = std::min(factor, 1.0);
  const double paid = cm_hedge_amttopay(deal, h, leg, shortfall_only ? 1 : 0) * factor;
  double &left = shortfall_only ? leg->hleg_shortfall : leg->hleg_topay;
  left -= paid;
  leg->hleg_paid += paid;
  if (traced(deal))
    cm_rule_trace(deal, "HEDGE (\"%s\", \"%s\") pays %s%s deal $%.2f, $%.2f remain to pay\n",
                  h->hg_name, leg->hl_name, shortfall_only ? "SHORTFALL " : "",
                  leg->hl_direction == CMO_HLEG_DEAL_PAYS ? "FROM" : "TO", paid, left);
  return paid;
}

void hedge_pay(cmop deal, const prp *clause) {
  cm_note_wtr_source(deal, clause);
  const prap *first = clause->pr_nsegs > 0 ? clause->pr_segs[0] : nullptr;
  hedge *h = first ? static_cast<hedge *>(first->pra_objp) : nullptr;
  if (!h) return;
  const int32_t shortfall_only = clause->pr_kind == CMO_PRK_SHORTFALL;
  const bool listed = first->pra_next != nullptr;
  double total = 0.0, receives = 0.0;
  if (listed) {
    for (const prap *a = first->pra_next; a; a = a->pra_next)
      total += cm_hedge_amttopay(deal, h, static_cast<hleg *>(a->pra_objp), shortfall_only);
  } else {
    double pays = 0.0;
    for (hleg *l = h->hg_legs; l; l = l->hl_next)
      (l->hl_direction == CMO_HLEG_DEAL_PAYS ? pays : receives) +=
          cm_hedge_amttopay(deal, h, l, shortfall_only);
    total = pays - receives;
  }
  if (total <= -kNothing || total + receives < kNothing) return;
  const double amount = std::min(total, deal->items.rules.run.cmo_from_amt);
  const double paid = deduct_from_source(deal, nullptr, amount, amount, CMO_DEDUCT_OTHER, 0);
  if (listed && paid < kNothing) return;
  const double factor = (paid + receives) / (total + receives);
  double sum = 0.0;
  if (listed) {
    for (const prap *a = first->pra_next; a; a = a->pra_next)
      sum += cm_hedge_makepmt(deal, h, static_cast<hleg *>(a->pra_objp), shortfall_only, factor);
  } else {
    for (hleg *l = h->hg_legs; l; l = l->hl_next) {
      if (l->hl_direction == CMO_HLEG_DEAL_PAYS)
        sum += cm_hedge_makepmt(deal, h, l, shortfall_only, factor);
      else
        sum -= cm_hedge_makepmt(deal, h, l, shortfall_only, 1.0);
    }
  }
  cm_record_pay_amount(deal, clause, sum);
}

double cmo_from_hedge_amttopay(cmop deal, const prap *arg, double *received, double *paid) {
  *received = *paid = 0.0;
  hedge *h = arg ? static_cast<hedge *>(arg->pra_objp) : nullptr;
  if (!h) return 0.0;
  if (arg->pra_next) {
    double sum = 0.0;
    for (const prap *a = arg->pra_next; a; a = a->pra_next)
      sum += cm_hedge_amttopay(deal, h, static_cast<hleg *>(a->pra_objp), 0);
    return sum;
  }
  for (hleg *l = h->hg_legs; l; l = l->hl_next)
    (l->hl_direction == CMO_HLEG_DEAL_RECEIVES ? *received : *paid) +=
        cm_hedge_amttopay(deal, h, l, 0);
  return *received - *paid;
}

void cm_calc_hedge_shortfall(cmop deal, hedge *h) {
  for (hleg *l = h->hg_legs; l; l = l->hl_next) {
    if (l->hleg_state & CMO_HLEG_AMOUNT_COMPUTED) {
      l->hleg_shortfall += l->hleg_topay;
      l->hleg_topay = 0.0;
    } else if (!(l->hleg_state & kShortfallInterestDone)) {
      cm_hedge_amttopay(deal, h, l, 1);
    }
  }
}
