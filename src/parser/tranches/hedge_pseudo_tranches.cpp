// Hedge and leg pseudo tranches (see parser/tranches/hedge_pseudo_tranches.h): the hedge's
// balance from its balance block's notional terms, the evaluation of a balance formula under a
// trap of its own, the leg currency check, and the links that become tranche numbers.
#include "parser/tranches/hedge_pseudo_tranches.h"

#include <cstring>
#include <string>

#include "clock/origbal_schedule.h"
#include "clock/reported_history.h"
#include "clock/tranche_balances.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/hedges.h"
#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/schedule_met.h"
#include "parser/front/expr_eval.h"
#include "parser/tranches/pseudo_tranches.h"

const char CMO_MSG_HEDGE_STARTING_NEEDS_FORMULA[] =
    "For deal %.200s HEDGE \"%s\" BALANCE STARTING requires BALANCE NOTIONAL WITH FORMULA ";
const char CMO_MSG_HEDGE_TRANCHE_ZERO_BALANCE[] =
    "For deal %.200s HEDGE \"%s\" BALANCE NOTIONAL WITH TRANCHE refers to the tranche with 0 "
    "original balance ";
const char CMO_MSG_HEDGE_FORMULA_AND_TRANCHE[] =
    "For deal %.200s HEDGE \"%s\" BALANCE NOTIONAL WITH FORMULA and BALANCE NOTIONAL WITH "
    "TRANCHE could not be combined  ";
const char CMO_MSG_HEDGE_ORIGBAL_EVAL[] =
    "error in evaluating BALANCE formula for origbal for Hedge \"%s\". use explicit BALANCE "
    "STARTING val. Reason: %s";
const char CMO_MSG_HEDGE_LEG_CURRENCY[] =
    "For deal %.200s hedge %s leg %s currency %s does not match referred tranche \"%s\" "
    "currency %s ";

namespace {

// Notional kinds of a balance block (blk_notional) that the balance reads.
constexpr uint8_t kNotionalTranche = 2;
constexpr uint8_t kNotionalSchedule = 6;
// A tranche balance below this is none.
constexpr double kZeroBalance = 0.0005;

// The trap of one balance evaluation: the trap it replaced and the hedge it is for.
struct origbal_eval {
  cmo_errtrap_fcn saved_fcn;
  void *saved_arg;
  const char *hedge_name;
};

// Installs the balance trap for a scope and puts the replaced trap back on every way out.
class origbal_trap_scope {
public:
  origbal_trap_scope(cmop deal, const char *hedge_name)
      : deal_(deal), eval_{deal->errtrap, deal->errtrap_arg, hedge_name} {
    deal_->errtrap = &cm_hedge_origbal_eval_errdie_trap;
    deal_->errtrap_arg = &eval_;
  }
  ~origbal_trap_scope() {
    deal_->errtrap = eval_.saved_fcn;
    deal_->errtrap_arg = eval_.saved_arg;
  }
  origbal_trap_scope(const origbal_trap_scope &) = delete;
  origbal_trap_scope &operator=(const origbal_trap_scope &) = delete;

private:
  cmop deal_;
  origbal_eval eval_;
};

const char *hedge_name(const hedge *h) { return h->hg_name ? h->hg_name : ""; }

// The sum of the original balances of the tranche's blocks at the deal's base update, and
// whether every one of them follows a schedule (whose balance may start at 0).
double tranche_origbal(cmop deal, trp t, bool *all_schedules) {
  double sum = 0.0;
  for (const trblk *link = t->t_blocks; link; link = link->next) {
    blkp b = link->blk ? link->blk : cmo_blockno_p(deal, link->blk_no);
    if (!b) continue;
    sum += cmo_get_blk_orig_bal(deal, b, 0, 0, deal->clock.base_cdu_date);
    if (b->blk_notional != kNotionalSchedule) *all_schedules = false;
  }
  return sum;
}

// NOTIONAL WITH TRANCHE: the original balance of the tranche named (of every tranche of a
// list); none is refused unless all those blocks follow schedules.
double notional_tranche_origbal(cmop deal, const hedge *h, const block *b) {
  double sum = 0.0;
  bool all_schedules = true;
  if (b->blk_notional_group > 0) {
    if (trp t = cmo_trancheno_p(deal, b->blk_notional_group))
      sum += tranche_origbal(deal, t, &all_schedules);
  }
  for (const int32_t *no = b->blk_notional_list; no && *no >= 0; ++no)
    if (trp t = cmo_trancheno_p(deal, *no)) sum += tranche_origbal(deal, t, &all_schedules);
  if (sum < kZeroBalance && !all_schedules)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_HEDGE_TRANCHE_ZERO_BALANCE,
               deal->deal_name.c_str(), hedge_name(h));
  return sum;
}

// The value of the balance formula, under the balance trap.
double eval_origbal(cmop deal, const hedge *h, exprp formula) {
  origbal_trap_scope trap(deal, hedge_name(h));
  return cm_eval_expr(deal, formula);
}

// The original balance of the hedge from its balance block: a STARTING balance goes with a
// formula only; a formula is evaluated when no STARTING balance was given; a schedule or a
// tranche notional takes that schedule's value or that tranche's original balance.
double hedge_origbal(cmop deal, const hedge *h, const block *b) {
  const bool formula = b->blk_notional_begin || b->blk_notional_end;
  if (!formula) {
    if (b->blk_origbal != 0.0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_HEDGE_STARTING_NEEDS_FORMULA,
                 deal->deal_name.c_str(), hedge_name(h));
      return b->blk_origbal;
    }
    if (b->blk_notional == kNotionalSchedule) {
      schedp s = cmo_schedno_p(deal, b->blk_notional_sched);
      return s ? cm_schedule_val(deal, s, 0, 0) : 0.0;
    }
    if (b->blk_notional == kNotionalTranche) return notional_tranche_origbal(deal, h, b);
    return b->blk_origbal;
  }
  if (b->blk_notional == kNotionalTranche)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_HEDGE_FORMULA_AND_TRANCHE,
                      deal->deal_name.c_str(), hedge_name(h));
  if (b->blk_origbal != 0.0) return b->blk_origbal;
  return eval_origbal(deal, h, b->blk_notional_end ? b->blk_notional_end : b->blk_notional_begin);
}

// The hedge's tranche follows its balance block: linked, the block's balance and factors and the
// tranche's balances set from the hedge's original balance.
void link_balance_block(cmop deal, const hedge *h, trp t) {
  blkp b = cmo_blockno_p(deal, -h->hg_balance_block);
  if (!b) return;
  cm_link_pseudo_block(deal, t, b, 0);
  const double balance = hedge_origbal(deal, h, b);
  b->blk_origbal = b->blk_curbal = balance;
  b->blk_factor = b->blk_cdi_factor = b->blk_upd_factor = 1.0;
  t->t_origbal = t->t_bal = t->t_bal_cdu = balance;
  cm_calc_tranche_py_factor(deal, t);
}

const char *currency_code(const currency_rec *c) { return c && c->code ? c->code : ""; }

// At EXTENDED a leg in a currency must follow a tranche in the same one (the tranche's, else the
// deal's); a deal without currencies has nothing to compare with.
void check_leg_currency(cmop deal, const hedge *h, const hleg *leg) {
  if (!leg->hl_currency || leg->hl_tranche < 1) return;
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  trp t = cmo_trancheno_p(deal, leg->hl_tranche);
  if (!t) return;
  const currency_rec *theirs = t->t_currency ? t->t_currency : deal->run.deal_currency;
  if (!theirs || std::strcmp(currency_code(theirs), currency_code(leg->hl_currency)) == 0) return;
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_HEDGE_LEG_CURRENCY,
                    deal->deal_name.c_str(), hedge_name(h), leg->hl_name ? leg->hl_name : "",
                    currency_code(leg->hl_currency), cm_longname(&t->t_name),
                    currency_code(theirs));
}

void make_leg_tranche(cmop deal, const hedge *h, hleg *leg) {
  check_leg_currency(deal, h, leg);
  const std::string name = std::string(hedge_name(h)) + "_" + (leg->hl_name ? leg->hl_name : "");
  trp t = cm_make_item_tranche(deal, "HedgeLeg", name.c_str(), nullptr, CMO_TK_HEDGE_LEG, 0.0);
  if (!t) return;
  t->t_hedge_legp = leg;
  if (leg->hl_block < 0)
    if (blkp b = cmo_blockno_p(deal, -leg->hl_block)) cm_link_pseudo_block(deal, t, b, 0);
  leg->hl_block = t->t_trno;
  cm_alloc_hist_pmts(deal, t);
}

void make_hedge_tranches(cmop deal, hedgep h) {
  if (h->hg_balance_block == CMO_HEDGE_NO_BUILD) {
    h->hg_balance_block = 0;
    return;
  }
  trp t = cm_make_item_tranche(deal, "Hedge", hedge_name(h), h->hg_full_name, CMO_TK_HEDGE, 0.0);
  if (!t) return;
  t->t_hedgep = h;
  if (h->hg_balance_block < 0) link_balance_block(deal, h, t);
  h->hg_balance_block = t->t_trno;
  cm_alloc_hist_pmts(deal, t);
  for (hleg *leg = h->hg_legs; leg; leg = leg->hl_next) make_leg_tranche(deal, h, leg);
}

} // namespace

void cm_keep_hedge_block(cmop deal, int32_t link) {
  if (link >= 0 || link == CMO_HEDGE_NO_BUILD) return;
  if (blkp b = cmo_blockno_p(deal, -link)) b->blk_referenced = 1;
}

int cm_hedge_origbal_eval_errdie_trap(cmop deal, void *arg, int32_t, const char *message,
                                      int32_t, int32_t) {
  const origbal_eval *eval = static_cast<const origbal_eval *>(arg);
  deal->errtrap = eval->saved_fcn;
  deal->errtrap_arg = eval->saved_arg;
  // The reason may lie in the message buffer that the new message is formatted into.
  const std::string reason = message ? message : "";
  return cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_HEDGE_ORIGBAL_EVAL, eval->hedge_name,
                    reason.c_str());
}

void cm_make_hedge_pseudo_tranches(cmop deal) {
  for (hedgep h = deal->items.records.hedges; h; h = h->hg_next) make_hedge_tranches(deal, h);
}

void cm_clear_hedge_tranche_links(cmop deal) {
  for (hedgep h = deal->items.records.hedges; h; h = h->hg_next) {
    cm_keep_hedge_block(deal, h->hg_balance_block);
    h->hg_balance_block = 0;
    for (hleg *leg = h->hg_legs; leg; leg = leg->hl_next) {
      cm_keep_hedge_block(deal, leg->hl_block);
      leg->hl_block = 0;
    }
  }
}
