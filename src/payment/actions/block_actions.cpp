// The block pay actions (see block_actions.h).
#include "payment/actions/block_actions.h"

#include <algorithm>
#include <string>

#include "clock/rule_arg_balances.h"
#include "clock/tranche_balances.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/block_records.h"
#include "deal/items/prp_cleanup.h"
#include "parser/rules/rule_arg_read.h"
#include "payment/actions/pay_block.h"
#include "payment/actions/pay_record_amounts.h"
#include "payment/actions/section_args.h"
#include "payment/classes/class_actions.h"
#include "payment/classes/class_passdown.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/source_deduction.h"
#include "util/error_record.h"

// Pays a rule's running amount, cmo_from_amt, to blocks by ratio, in sequence or by prepared
// section amounts, or sends it to the deal's cash or to NOWHERE. Block payments end in
// pay_one_block_prap, the other two in deduct_from_source. Ratio actions fix their base and amount
// before the first payment, while sequential ones read again what is left before each block.
// Sections that start with HOLD have their amount held through cm_pay_hold instead of paid to
// blocks.
const char CMO_MSG_CONSTANT_RATIO_ZERO[] = "CONSTANT_RATIO origbal = $0";
const char CMO_MSG_CLEANUP_LEFT[] = "Block %s has $%.2f left to cleanup in CONCURRENT rule";

namespace {

constexpr double kNothing = 5e-5;
constexpr double kZeroBalance = 0.0005;
constexpr double kZeroShare = 1e-10;
constexpr int32_t kOriginalRatio = PRA_CODE_ARGKEY_FIRST + ARGKEY_ORIGINAL_RATIO;
constexpr int32_t kProRata = PRA_CODE_ARGKEY_FIRST + ARGKEY_PRO_RATA;

double &from_amt(cmop deal) { return deal->items.rules.run.cmo_from_amt; }
bool traced(cmop deal) { return cm_dbg_window_open(deal) != 0; }

// Pays the blocks from `a` on in turn, the unpaid rest going to the next block.
double pay_in_turn(cmop deal, const prp *clause, const prap *a, double m) {
  // The value pay_one_block_prap returns becomes the next block's offer, so the order of the
  // arguments is the order of priority. An argument without a block ends the walk with the rest
  // unpaid.
  for (; a && m >= kNothing; a = a->pra_next) {
    blkp b = pra_block(deal, a->pra_code);
    if (!b) return m;
    m = pay_one_block_prap(deal, clause, a, b, m, CMO_PW_OF_CLAUSE);
  }
  return m;
}

// ORIGINAL_RATIO or PRO_RATA shares of `m` over the blocks from `a` on.
void pay_shares(cmop deal, const prp *clause, const prap *a, double m, bool original) {
  double orig = 0.0, cur = 0.0;
  agg_arg_blk_bal(deal, const_cast<prap *>(a), &orig, &cur);
  // The base is summed once, before any payment. With m at 100 and balances of 300 and 100, the
  // blocks are offered 75 and 25. A base near zero returns before the division.
  const double base = original ? orig : cur;
  if (base < kZeroBalance) return;
  cm_for_each_section_block(deal, a, [&](const prap *x, blkp b) {
    pay_one_block_prap(deal, clause, x, b, m * (original ? b->blk_origbal : b->blk_curbal) / base,
                       CMO_PW_OF_CLAUSE);
    return true;
  });
}

} // namespace

void cmo_constant_ratio(cmop deal, const prp *clause) {
  // This is a local copy: the class limit below lowers only the copy, and every block's share is
  // taken of the same figure however far the running amount falls during the payments.
  double amount = from_amt(deal);
  const prap *first = cm_clause_section(clause, 0);
  if (deal->items.rules.run.alloc_pct_on && first) {
    blkp b = pra_block(deal, first->pra_code);
    if (!b) return;
    limit_to_class_princ_amt(deal, clause, b, amount);
  }
  const bool current = clause->pr_kind == CMO_PRK_CURRENT;
  double base = 0.0;
  if (clause->pr_nsegs >= 2) {
    double orig = 0.0, cur = 0.0;
    agg_arg_blk_bal(deal, cm_clause_section(clause, 1), &orig, &cur);
    base = current ? cur : orig;
  } else {
    // Without a base section the deal's balance: at issue, or as its blocks stand now (the same
    // current balances the shares are taken of).
    base = current ? cmo_calc_bals(deal, 0, CMO_BALS_CURRENT, nullptr, nullptr)
                   : deal->clock.bal_totals.deal_orig_bal;
  }
  if (base < kZeroBalance) return;
  for (const prap *a = first; a; a = a->pra_next) {
    blkp b = pra_block(deal, a->pra_code);
    if (!b) return;
    // The ratios need not add up to one. With a second section totalling 400, a block of 100 is
    // offered a quarter of the amount, and what the listed blocks do not claim stays with the
    // rule.
    const double r = (current ? b->blk_curbal : b->blk_origbal) / base;
    // A zero original balance is an error, but a zero current balance is just a block that has
    // been paid off, which gets a zero share.
    if (!current && r < kZeroShare) {
      cm_prap_errdie(deal, a, CMO_MSG_CONSTANT_RATIO_ZERO);
      return;
    }
    pay_one_block_prap(deal, clause, a, b, amount * r, CMO_PW_OF_CLAUSE);
  }
}

void cmo_sequential_pay(cmop deal, const prp *clause) {
  const prap *a = cm_clause_section(clause, 0);
  if (cm_pay_arg_is_hold(a)) {
    // The HOLD form adds up what the blocks expect and holds that sum, capped at the running
    // amount. The block list starts after the HOLD argument and the one that follows it. If the
    // walk over the blocks fails, nothing is held.
    double held = 0.0;
    const bool good = cm_for_each_section_block(deal, a->pra_next ? a->pra_next->pra_next : nullptr,
                                                [&](const prap *, blkp b) {
                                                  held += get_block_expect_pmt_prp(deal, b, clause->pr_paywhat, clause);
                                                  return true;
                                                });
    if (good) cm_pay_hold(deal, a, std::min(held, from_amt(deal)), true);
    return;
  }
  const bool skips_paid_down =
      clause->pr_paywhat == CMO_PW_PREPAYPENALTY || clause->pr_paywhat == CMO_PW_MORE_INTEREST;
  // Each block is offered all that remains. The running amount is read afresh on each pass, so the
  // loop depends on the block payer lowering it as it pays.
  for (; a && from_amt(deal) >= kNothing; a = a->pra_next) {
    blkp b = pra_block(deal, a->pra_code);
    if (!b) return;
    if (skips_paid_down && b->blk_paid_down_when_expr && b->blk_paid_down) continue;
    pay_one_block_prap(deal, clause, a, b, from_amt(deal), CMO_PW_OF_CLAUSE);
  }
}

void cash_account_pay(cmop deal, const payrule *, const prp *clause) {
  if (clause) cm_note_wtr_source(deal, clause);
  const prap *first = cm_clause_section(clause, 0);
  const int32_t g = first ? first->pra_code : 0;
  // A deal without a root class counts no groups: its deposits are made without a group.
  if (g > 0 && deal->items.cmo_root_classp) {
    cm_not_supported(deal, "Cash account of a group", "cash_account_pay");
    return;
  }
  // The amount actually deducted, not the one asked for, is added to the deal's cash, so the cash
  // grows by no more than the sources gave up.
  const double paid = deduct_from_source(deal, nullptr, from_amt(deal), from_amt(deal), CMO_DEDUCT_OTHER, 0);
  deal->items.rules.run.cmo_deal_cash += paid;
  if (clause) cm_record_pay_amount(deal, clause, paid);
  if (traced(deal)) cm_rule_trace(deal, "---- Paid %.2f to CASH_ACCOUNT of group %d\n", paid, g);
}

void nowhere_pay(cmop deal, const prp *clause) {
  if (clause) cm_note_wtr_source(deal, clause);
  // The amount named by the argument is capped at what the rule has left. Unlike a cash-account
  // payment, what is deducted here is credited to no balance.
  const double v = std::min(cm_arg_dblval(deal, cm_clause_section(clause, 0)), from_amt(deal));
  const double paid = deduct_from_source(deal, nullptr, v, v, CMO_DEDUCT_OTHER, 0);
  if (clause) cm_record_pay_amount(deal, clause, paid);
  if (traced(deal)) cm_rule_trace(deal, "---- Paid %.2f to NOWHERE\n", paid);
}

void cm_go_pay_in_setup_ratios(cmop deal, const prp *clause, int32_t by_ratio, double amount,
                               int32_t skip_first) {
  // Only the ratio mode depends on `amount`; in the other mode seg_work1 already holds money
  // amounts, so a tiny `amount` must not stop it.
  if (by_ratio && amount < kZeroBalance) return;
  cmo_rule_fields &rf = deal->items.rules;
  for (int32_t i = 0; i < clause->pr_nsegs; ++i) {
    // The work arrays hold seg_work_cap entries, so this check has to come before the index is
    // used. Sections paid in earlier passes stay paid.
    if (i >= rf.seg_work_cap) {
      cm_argsect_errdieno(deal, i);
      return;
    }
    // With an amount of 200 and a ratio of 0.25 the section is offered 50. Whatever its blocks do
    // not take is not moved on to another section.
    const double m = by_ratio ? amount * rf.seg_work2[i] : rf.seg_work1[i];
    if (m <= 0.0) continue;
    const prap *a = cm_clause_section(clause, i);
    if (a && skip_first) a = a->pra_next;
    if (!a) continue;
    if (cm_pay_arg_is_hold(a)) cm_pay_hold(deal, a, m, true);
    else if (a->pra_code == kOriginalRatio) pay_shares(deal, clause, a->pra_next, m, true);
    else if (a->pra_code == kProRata) pay_shares(deal, clause, a->pra_next, m, false);
    else pay_in_turn(deal, clause, a, m);
  }
}

void cm_pay_cleanup(cmop deal, prp *clause) {
  cmo_pay_state &pay = deal->items.rules.run.pay;
  if (pay.cleanup_mode != 0) {
    free_prp_cleanup(deal, clause);
    return;
  }
  // `total` is a reference to the rule's running amount, so the class cap below lowers the amount
  // itself, and payments made in the loop show up in its condition.
  double &total = from_amt(deal);
  // The cap comes from the class of the first clean-up block alone, and then applies to the whole
  // list.
  if (deal->items.rules.run.alloc_pct_on && clause->pr_cleanup) {
    blkp b = pra_block(deal, cm_prp_cleanup_blockno(clause->pr_cleanup));
    if (!b) return;
    if (b->blk_classp && b->blk_classp->class_alloc_princ < total) total = b->blk_classp->class_alloc_princ;
  }
  for (const prcleanup *e = clause->pr_cleanup; e && total >= kZeroBalance; e = e->next) {
    blkp b = pra_block(deal, cm_prp_cleanup_blockno(e));
    if (!b) return;
    if (b->blk_curbal < kZeroBalance) continue;
    // A balance above the block's paydown tolerance is more than a clean-up should meet.
    if (b->blk_curbal > b->blk_paydown_tol)
      cm_graded_errdief(deal, CMO_ERRCHK_LIGHT, CMO_MSG_CLEANUP_LEFT,
                        dbgname_from_blockno(deal, b->blk_no).c_str(), b->blk_curbal);
    if (traced(deal))
      cm_rule_trace(deal, "\n!!!!  CleanUp @ %ld  %s Bal= $ %9.2f  Constrained = $ %.0f",
                    static_cast<long>(deal->curdate), dbgname_from_blockno(deal, b->blk_no).c_str(),
                    b->blk_curbal, total);
    // The clean-up phase is raised only around this payment and then put back to its earlier value
    // rather than to 0, so a phase that was already on stays on.
    uint8_t &cleanup = deal->items.rules.classes.rules_cleanup_phase;
    const uint8_t phase = cleanup;
    cleanup = 1;
    pay_one_block_prap(deal, clause, nullptr, b, total, CMO_PW_OF_CLAUSE);
    cleanup = phase;
  }
}
