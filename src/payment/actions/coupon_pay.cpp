// The COUPON pay action (see coupon_pay.h).
#include "payment/actions/coupon_pay.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/rule_args.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/lexer/item_names.h"
#include "parser/rules/rule_arg_read.h"
#include "payment/actions/from_class_share.h"
#include "payment/actions/pay_block.h"
#include "payment/classes/class_payments.h"
#include "payment/interest/block_earnings.h"
#include "payment/interest/interest_paid.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "payment/rules/rule_trace.h"

const char CMO_MSG_COUPON_MOTHER[] = "PAY_COUPON: must from mother class!";
const char CMO_MSG_COUPON_BAD_FROM[] = "PAY_COUPON: bad from rule!";

namespace {

constexpr double kSmallCash = 5e-5;
constexpr double kNoLimit = 1e20; // an amount no payment reaches

// The interest of the current period of a block whose interest was computed for another period:
// on the balance it started the period with, left due (or drawn) as the interest step would.
void compute_coupon(cmop deal, blkp b) {
  // The balance is put back on every way out, an error of the interest step included.
  struct balance_kept {
    blkp b;
    double balance;
    ~balance_kept() { b->blk_curbal = balance; }
  } kept{b, b->blk_curbal};
  b->blk_curbal = b->blk_begbal;
  const int32_t days = cm_count_block_ndays_accrue_int(
      deal, b, deal->curdate, cm_block_daycount_code(b, deal->curper), nullptr, 1);
  if (days > 0) {
    b->b_ndays_accrue = days;
    pay_block_int(deal, b, deal->intstep.pay_optimal_int);
  }
}

const char *argument_name(const prap *a) {
  return a->pra_longname ? a->pra_longname : cm_longname(&a->pra_trname);
}

// The class share of the FROM CLASS list that the swapped cash stands in; NULL when the list
// has none (the error was reported).
prap *from_class_share(cmop deal, const prp *from) {
  bool ran_out = false;
  prap *a = cm_from_class_first_share(deal, from, &ran_out);
  if (!a) cm_errdief(deal, 0, "%s", ran_out ? CMO_MSG_COUPON_BAD_FROM : CMO_MSG_COUPON_MOTHER);
  return a;
}

// COUPON of a class while a FROM CLASS list is the source and no class allocation has run yet:
// the period's cash is swapped into the class's account, paid out of it to the class's blocks,
// and what they did not take goes back into the cash. The class and its ancestors then have
// the amount paid less interest to pay.
void coupon_through_account(cmop deal, classp c) {
  cmo_rule_run &run = deal->items.rules.run;
  const bool traced = cm_dbg_window_open(deal);
  const char *name = cm_longname(&c->class_name);
  // The FROM list is checked before any cash moves: under a trapped error the period's cash
  // stays with the deal instead of being left in the class account.
  prap *share = from_class_share(deal, run.src.src_class_clause);
  if (!share) return;
  const double cash = run.cmo_deal_cash;
  run.cmo_deal_cash = 0.0;
  c->class_account += cash;
  if (traced) cm_rule_trace(deal, "---- Paid %.2f to class %s as %s\n", cash, name, "");
  run.cmo_from_amt = cash;
  run.src.src_class_account = cash;
  share->pra_dblval = cash;
  if (traced) cm_rule_trace(deal, "PAY_COUPON: swapped $%.2f into class (\"%s\") account\n", cash, name);
  distr_prorata_to_blocks(deal, c, CMO_PW_INTEREST);
  distr_prorata_to_blocks(deal, c, CMO_PW_INTSHORT);
  const double left = c->class_account;
  c->class_account = 0.0;
  cm_trace_class_deducted(deal, left, c);
  run.cmo_deal_cash += left;
  run.cmo_from_amt = 0.0;
  run.src.src_class_account = 0.0;
  if (traced)
    cm_rule_trace(deal, "PAY_COUPON: swapped $%.2f out of class (\"%s\") account\n", left, name);
  for (classp k = c; k; k = k->class_parent) k->class_alloc_int -= cash - left;
}

// COUPON of a class on a SWAP deal: the class's interest goes to its blocks without a cash
// limit. The rule's amount and the period's collection amount are lifted to no limit, so each
// block is offered all of its coupon and only the rule's sources bound what it is paid.
void coupon_without_limit(cmop deal, classp c) {
  deal->items.rules.run.cmo_from_amt = kNoLimit;
  cm_period_run(deal).cash_after_collection = kNoLimit;
  distr_prorata_to_blocks(deal, c, CMO_PW_INTEREST);
}

} // namespace

void coupon_pay(cmop deal, const prp *clause) {
  const prap *first = cm_clause_section(clause, 0);
  if (!first) return;
  const classp c = get_class_classp_choice(deal, argument_name(first));
  if (!c) {
    block_coupon_pay(deal, clause);
    return;
  }
  const cmo_rule_fields &rf = deal->items.rules;
  if (deal->hdr.swap_debenture_deal) {
    coupon_without_limit(deal, c);
  } else if (rf.classes.bucket_phase == 0 && rf.run.src.src_class_clause) {
    coupon_through_account(deal, c);
  } else {
    distr_prorata_to_blocks(deal, c, CMO_PW_INTEREST);
    distr_prorata_to_blocks(deal, c, CMO_PW_INTSHORT);
  }
  // The class's COUPON reached each of its blocks in the deal: what stays due on them is a
  // shortfall of the class's cash, not a coupon no rule pays.
  for (int32_t i = 0; i < c->class_nblocks; ++i)
    if (!c->class_vblocks[i]->blk_outside_of_deal) c->class_vblocks[i]->b_coupon_paid = 1;
}

void cm_clear_coupon_paid(cmop deal) {
  if (!deal->items.rules.classes.int_by_rules || deal->open_mode != 0) return;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) b->b_coupon_paid = 0;
}

void block_coupon_pay(cmop deal, const prp *clause) {
  const cmo_rule_run &run = deal->items.rules.run;
  if (run.cmo_from_amt < kSmallCash) return;
  for (const prap *a = cm_clause_section(clause, 0); a; a = a->pra_next) {
    const blkp b = pra_block(deal, a->pra_code);
    if (!b) return;
    if (b->b_int_per != deal->curper) compute_coupon(deal, b);
    pay_one_block_prap(deal, clause, a, b, b->blk_int_due, CMO_PW_OF_CLAUSE);
    b->b_coupon_paid = 1;
    if (run.cmo_from_amt < kSmallCash) return;
  }
}
