// The accrual pay actions and the accretion bookings (see accrual_pay.h).
#include "payment/actions/accrual_pay.h"

#include <algorithm>

#include "deal/errors/errdie.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "deal/items/rule_args.h"
#include "payment/actions/from_class_share.h"
#include "payment/actions/pay_record_amounts.h"
#include "payment/actions/section_args.h"
#include "payment/classes/class_payments.h"
#include "payment/interest/block_earnings.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/from_share_sources.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/source_deduction.h"
#include "payment/support/pay_rule_class.h"

const char CMO_MSG_CLASS_ACCRUE_NEED_FROM[] = "CLASS_ACCRUE_PAY: need from: CLASS ...";

namespace {

constexpr double kNothing = 5e-5;      // a smaller amount is no amount
constexpr double kZeroBalance = 0.0005; // a smaller balance counts as none
constexpr int32_t kAt = PRA_CODE_ARGKEY_FIRST + ARGKEY_AT;
constexpr int32_t kBy = PRA_CODE_ARGKEY_FIRST + ARGKEY_BY;
constexpr int32_t kMax = PRA_CODE_ARGKEY_FIRST + ARGKEY_MAX;
constexpr int32_t kInterest = PRA_CODE_ARGKEY_FIRST + ARGKEY_INTEREST;
constexpr double kMonthsPerYearPct = 1200.0; // a month's amount over a balance, as percent a year

bool traced(cmop deal) { return cm_dbg_window_open(deal) != 0; }

// The period's funds still to distribute, as the accrual traces end with them.
struct remaining {
  double pda, bv, accrual, spread;
};
remaining funds_left(cmop deal) {
  const cmo_rule_run &run = deal->items.rules.run;
  return {run.cmo_bv + run.cmo_accrual, run.cmo_bv, run.cmo_accrual, run.cmo_spread};
}

// A balance as a percentage of the block's original balance (times 100 without one).
double pct_of_orig(const block *b, double balance) {
  return b->blk_origbal < kZeroBalance ? balance * 100.0 : balance / b->blk_origbal * 100.0;
}

// The period is the last one of a closing-schedule run (not its first-period run): the run
// leaves the accrual rate it used on the block.
bool closing_schedule_end(cmop deal) {
  return deal->closing_sched_flag && !deal->store.first_period_run &&
         deal->curper == deal->clock.endper;
}

// The class of the rule's FROM class list that stands first; NULL without such a list. A list
// that ends among its leading arguments is refused as written without its class.
classp from_list_class(cmop deal, bool *listed) {
  const prp *from = deal->items.rules.run.src.src_class_clause;
  *listed = from != nullptr;
  if (!from) return nullptr;
  bool ran_out = false;
  const prap *a = cm_from_class_first_share(deal, from, &ran_out);
  if (!a) {
    cm_prap_errdie(deal, cm_clause_section(from, 0), CMO_MSG_FROM_CLASS_NAME);
    return nullptr;
  }
  return cmo_classno_p(deal, a->pra_code);
}

// The class that takes a block's accrual cash: the FROM class list's first class, else the
// class that holds the block's payments (its class, or the first one up that is no dummy).
classp block_accrual_class(cmop deal, const block *b) {
  bool listed = false;
  const classp c = from_list_class(deal, &listed);
  if (listed) return c;
  return cm_go_up_if_dummy(deal, b->blk_classp, nullptr);
}

// The options of ACCRUE before its blocks; a value 0 counts as not given for AT and BY.
struct accrue_options {
  double at = 0.0;
  double by = 0.0;
  bool has_max = false;
  double max = 0.0;
  const prap *blocks = nullptr; // the first argument after the options
};

accrue_options read_accrue_options(cmop deal, const prap *a) {
  accrue_options o;
  const auto option = [&](int32_t code, double &value) {
    if (!a || a->pra_code != code) return false;
    value = cm_arg_dblval(deal, a->pra_next);
    a = a->pra_next ? a->pra_next->pra_next : nullptr;
    return true;
  };
  option(kAt, o.at);
  option(kBy, o.by);
  o.has_max = option(kMax, o.max);
  o.blocks = a;
  return o;
}

// The block's accrual of the period and the rate it stands for: BY a given amount, AT a given
// rate, else the interest of the period not yet accreted at the block's known coupon.
double accrual_amount(cmop deal, const accrue_options &o, blkp b, double &rate) {
  if (o.by != 0.0) {
    const int32_t months = deal->clock.clock_months;
    rate = b->blk_curbal < kZeroBalance ? 0.0 : o.by / b->blk_curbal * kMonthsPerYearPct;
    if (months > 0) rate /= months;
    return o.by;
  }
  if (o.at != 0.0) {
    // The AT rate becomes the block's current rate and is not put back: what earns at the
    // current rate later in the period earns at it too, until the block's next coupon read.
    b->blk_curcpn = rate = o.at;
    return cmo_earnings_on_block(deal, b, b->b_ndays_accrue, 0);
  }
  rate = b->blk_known_coupon;
  return b->blk_int_paid - b->blk_accrual;
}

void trace_block_accrual(cmop deal, const block *b, double amount) {
  const double before = b->blk_curbal - amount;
  const remaining r = funds_left(deal);
  cm_rule_trace(deal,
                "!:!:  NEGAM ACCRUAL to %s   Balance was %9.0f (%8.4f%%).\n"
                "!:!:  Princ pmt=%9.0f         Balance now %9.0f (%8.4f%%).\n"
                "!:!:  Remaining:  PDA=%.0f; BV=%.0f; accrual=%.0f; spread=%.0f\n",
                dbgname_from_blockno(deal, b->blk_no).c_str(), before, pct_of_orig(b, before),
                -amount, b->blk_curbal, pct_of_orig(b, b->blk_curbal), r.pda, r.bv, r.accrual,
                r.spread);
}

// One block of ACCRUE; false when the ceiling is reached, which ends the action.
bool accrue_block(cmop deal, const payrule *rule, const prp *clause, const accrue_options &o,
                  blkp b) {
  double rate = 0.0;
  double amount = accrual_amount(deal, o, b, rate);
  if (o.has_max) {
    const double room = o.max - b->blk_curbal;
    if (room < kNothing) return false;
    amount = std::min(amount, room);
  }
  amount = std::max(amount, 0.0);
  const classp c = block_accrual_class(deal, b);
  deal->items.rules.run.cmo_from_amt += amount;
  cm_accrete_block(deal, b, amount, c, rule->pb_exchange);
  if (closing_schedule_end(deal)) b->blk_accrue_rate = rate;
  if (traced(deal)) trace_block_accrual(deal, b, amount);
  cm_record_pay_amount(deal, clause, amount);
  return true;
}

// The class that takes back the interest cash of a class that accretes: the FROM class list's
// first class, else the class above it that holds its payments.
classp paying_class_above(cmop deal, const cmo_class *c) {
  bool listed = false;
  const classp from = from_list_class(deal, &listed);
  if (listed) return from;
  return c->class_parent ? cm_go_up_if_dummy(deal, c->class_parent, nullptr) : nullptr;
}

// RETURN_ACCRUAL's amount taken out of the rule's sources: directly off the period's accrual and
// cash for a rule without FROM in a deal without class accounts, else through the deduction.
double take_returned(cmop deal, const payrule *rule, double amount) {
  cmo_rule_run &run = deal->items.rules.run;
  if (rule->pb_from || deal->items.cmo_root_classp)
    return deduct_from_source(deal, nullptr, amount, amount, CMO_DEDUCT_RETURN_ACCRUAL, 0);
  if (run.payout_pct_on) amount *= run.payout_frac;
  run.cmo_accrual -= amount;
  run.cmo_from_amt -= amount;
  run.cmo_deal_cash -= amount;
  return amount;
}

} // namespace

void cm_accrete_block(cmop deal, blkp block, double amount, classp c, int no_cash) {
  cmo_rule_run &run = deal->items.rules.run;
  block->blk_accrual += amount;
  block->blk_prin_paid -= amount;
  block->blk_curbal += amount;
  block->blk_cash -= amount;
  run.cmo_accrual += amount;
  if (!c) {
    run.src.src_accrual += amount;
    if (!no_cash) run.cmo_deal_cash += amount;
    return;
  }
  if (no_cash) return;
  c->class_account += amount;
  cm_trace_class_paid(deal, amount, c, "accrual");
}

void cm_accrete_class(cmop deal, classp c, double amount, classp paying) {
  cmo_class_pay &p = c->class_pay;
  p.class_prin_recv -= amount;
  c->class_curbal += amount;
  c->class_alloc_int -= amount;
  p.class_int_recv += amount;
  p.class_accreted += amount;
  if (c->class_alloc_int >= 0.0 || !paying) return;
  // The class was paid interest it now accretes: that cash goes back to the paying class.
  const double x = std::min(-c->class_alloc_int, c->class_account);
  paying->class_account += x;
  cm_trace_class_paid(deal, x, paying, "negative interest");
  c->class_account -= x;
  cm_trace_class_deducted(deal, x, c);
  p.class_int_recv -= x;
  c->class_alloc_int += x;
}

void cmo_accrue(cmop deal, const payrule *rule, const prp *clause) {
  cm_note_wtr_source(deal, clause);
  const accrue_options o = read_accrue_options(deal, cm_clause_section(clause, 0));
  cm_for_each_section_block(deal, o.blocks, [&](const prap *, blkp b) {
    return accrue_block(deal, rule, clause, o, b);
  });
}

void class_accrue_pay(cmop deal, const prp *clause) {
  cm_note_wtr_source(deal, clause);
  const prap *first = cm_clause_section(clause, 0);
  if (!first) return;
  const classp c = cmo_classno_p(deal, first->pra_code);
  if (!c) return;
  const double amount = c->class_pay.class_int_recv + c->class_alloc_int;
  classp paying = nullptr;
  if (c->class_pay.class_int_recv > 0.0) {
    paying = paying_class_above(deal, c);
    if (!paying) {
      cm_errdie(deal, 0, nullptr, CMO_MSG_CLASS_ACCRUE_NEED_FROM, "", "");
      return;
    }
  }
  const double before = c->class_curbal;
  cm_accrete_class(deal, c, amount, paying);
  if (traced(deal)) {
    const remaining r = funds_left(deal);
    cm_rule_trace(deal,
                  "!:!:  NEGAM ACCRUAL to CLASS %s Balance was %11.2f \n"
                  "!:!:  Princ pmt=%11.2f          Balance now %11.2f \n"
                  "!:!:  Remaining:  PDA=%.0f; BV=%.0f; accrual=%.0f; spread=%.0f\n",
                  cm_longname(&c->class_name), before, -amount, c->class_curbal, r.pda, r.bv,
                  r.accrual, r.spread);
  }
  cm_record_pay_amount(deal, clause, amount);
}

void cmo_return_accrual(cmop deal, const payrule *rule, const prp *clause) {
  cm_note_wtr_source(deal, clause);
  cmo_rule_run &run = deal->items.rules.run;
  if (run.cmo_accrual < kNothing) return;
  const prap *blocks = cm_clause_section(clause, 0);
  const bool as_interest = blocks && blocks->pra_code == kInterest;
  if (as_interest) blocks = blocks->pra_next;
  double total = 0.0;
  if (!cm_for_each_section_block(deal, blocks, [&](const prap *, blkp b) {
        total += b->blk_accrual;
        return true;
      }))
    return;
  if (total < kNothing) return;
  const double amount = take_returned(deal, rule, std::min({run.cmo_accrual, run.cmo_from_amt, total}));
  cm_for_each_section_block(deal, blocks, [&](const prap *, blkp b) {
    const double share = std::min(amount * b->blk_accrual / total, b->blk_curbal);
    b->blk_accrual -= share;
    b->blk_cash += share;
    if (as_interest) {
      b->blk_int_paid += share;
    } else {
      b->blk_prin_paid += share;
      b->blk_curbal -= share;
    }
    if (closing_schedule_end(deal)) b->blk_accrue_rate = 0.0;
    return true;
  });
  cm_record_pay_amount(deal, clause, amount);
  if (!traced(deal)) return;
  const remaining r = funds_left(deal);
  cm_rule_trace(deal,
                "!|!|  RETURN ACCRUAL from blocks,  Returned= $%.0f as %s\n"
                "!|!|  Remaining:  PDA=%.0f; BV=%.0f; accrual=%.0f; spread=%.0f\n",
                amount, as_interest ? "interest" : "principal", r.pda, r.bv, r.accrual, r.spread);
}
