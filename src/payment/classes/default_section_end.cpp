// The end of the default rule section (see default_section_end.h).
#include "payment/classes/default_section_end.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "parser/front/tolerance_values.h"
#include "payment/actions/block_cleanup.h"
#include "payment/actions/pay_block.h"
#include "payment/classes/block_maturity_payment.h"
#include "payment/classes/class_payments.h"
#include "payment/classes/irr_surplus.h"
#include "payment/interest/block_earnings.h"
#include "payment/interest/interest_paid.h"
#include "payment/period/bond_value.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "payment/rules/from_sources.h"
#include "payment/rules/rule_trace.h"

const char CMO_MSG_EXCHANGE_CASH_LEFT[] = "EXCHANGE class \"%s\" has %.2f cash left";
const char CMO_MSG_UNDISTRIBUTED[] =
    "FINI_PAYRULES: deal %.200s. $%.2f remains undistributed in class %s at the end of payrules.";
const char CMO_MSG_CLEANUP_OCCURS[] =
    "FINI_PAYRULES: cleanup of $%.2f for %s occurs at end of payrule on %ld";
const char CMO_MSG_CLEANUP_WOULD[] =
    "FINI_PAYRULES: cleanup of $%.2f for %s would occur at end of payrule on %ld";
const char CMO_MSG_NON_MONTHLY_INTEREST[] =
    "Non_monthly %s paid $%.2f unscheduled princ, but $%.2f interest paid in payrule != $%.2f "
    "interest accrued";
const char CMO_MSG_COUPON_MISSING[] =
    "FINI_PAYRULES:  %s missing \"pay: COUPON\", or insufficient $ %.2f to pay such coupon. "
    "TOLERANCE INTEREST $ %.2f";

namespace {

constexpr double kNothing = 0.00005;
constexpr double kPaidDown = 0.0005;
constexpr int32_t kRunModeWholeLoan = 12;
constexpr int32_t kRevisedBefore = 20030312; // older deal portfolios are not reported

const char *name_of(const cmo_class *c) { return cm_longname(&c->class_name); }

// The level of the class checks: EXTENDED in a child deal.
int32_t class_check_level(cmop deal) { return deal->parent ? 12 : 10; }

void report_whole_loan(cmop deal, int32_t flags, const char *fmt, double amount, const char *what,
                       long date) {
  char msg[512];
  std::snprintf(msg, sizeof msg, fmt, amount, what, date);
  test_whole_loan_if_xxxx(deal, msg, flags, 0);
}

// Cash left in a class under an exchange class is dropped (reported above a cent); false then.
bool keeps_cash(cmop deal, classp c, double amount) {
  for (classp up = c; up; up = up->class_parent) {
    if (up->class_ncombine == 0) continue;
    if (std::fabs(amount) > 0.01)
      cm_graded_errdief(deal, class_check_level(deal), CMO_MSG_EXCHANGE_CASH_LEFT, name_of(c),
                        amount);
    return false;
  }
  return true;
}

// Cash a class still holds at the end of the rules is reported unless the tree holds it there
// by design.
void check_undistributed(cmop deal, classp c, double amount) {
  const cmo_class_run &k = deal->items.rules.classes;
  if (!cm_errchk_applies(deal, class_check_level(deal))) return;
  const double limit = k.run_mode == kRunModeWholeLoan ? 1000.0 : 500.0;
  if (std::fabs(amount) <= limit) return;
  const classp root = deal->items.cmo_root_classp;
  const bool rootlist = root && root->class_distrib_class == CMO_DISTRIB_ROOTLIST;
  if (!rootlist && std::string(name_of(c)) == "ROOT") return;
  if (rootlist && c->class_parent == root) return;
  if (k.dealport_kind == 1 && deal->hdr.revised_date < kRevisedBefore) return;
  if (deal->clock.deal_paiddown_date > 0) return;
  char msg[512];
  std::snprintf(msg, sizeof msg, CMO_MSG_UNDISTRIBUTED, deal->deal_name.c_str(), amount,
                name_of(c));
  test_whole_loan_if_xxxx(deal, msg, 7, 0);
}

// Empties every class account (PSEUDO classes excepted) into the period's cash.
void sweep_class_accounts(cmop deal) {
  cmo_rule_run &run = deal->items.rules.run;
  const classp root = deal->items.cmo_root_classp;
  run.cmo_bv = 0.0;
  run.cmo_accrual = 0.0;
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    if (c->class_role_bits & CMO_CLASS_PSEUDO) continue;
    double amount = c->class_account;
    c->class_account -= amount;
    cm_trace_class_deducted(deal, amount, c);
    if (cm_dbg_window_open(deal))
      cm_rule_trace(deal, "iiii  class %s has $%.2f left in account\n", name_of(c), amount);
    if (amount != 0.0 && !keeps_cash(deal, c, amount)) amount = 0.0;
    run.cmo_deal_cash += amount;
    const bool below_rootlist = !c->class_parent || (c->class_parent == root &&
                                                     root->class_distrib_class == CMO_DISTRIB_ROOTLIST);
    if (!below_rootlist) run.cmo_bv += amount;
    check_undistributed(deal, c, amount);
  }
  run.cmo_from_amt = run.cmo_deal_cash;
}

// What is left of the period's cash goes to the blocks that still have a balance and are due
// (or were paid unscheduled principal); cleanup mode 0 pays and reports, 2 only reports.
void clean_up_blocks(cmop deal) {
  cmo_rule_run &run = deal->items.rules.run;
  const int8_t mode = deal->items.rules.run.pay.cleanup_mode;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (run.cmo_from_amt < kNothing) return;
    if (b->blk_outside_of_deal || b->blk_notional || b->blk_curbal < kPaidDown) continue;
    if (b->blk_prin_paid < kNothing && !cm_block_is_due(deal, b)) continue;
    const double amount = std::min(b->blk_curbal, run.cmo_from_amt);
    const std::string name = dbgname_from_blockno(deal, b->blk_no);
    if (cm_errchk_applies(deal, 10)) {
      if (mode == 0 && amount > 500.0)
        report_whole_loan(deal, 3, CMO_MSG_CLEANUP_OCCURS, amount, name.c_str(), deal->curdate);
      if (mode == 2 && amount > 1.0)
        cm_graded_errdief(deal, 10, CMO_MSG_CLEANUP_WOULD, amount, name.c_str(),
                          static_cast<long>(deal->curdate));
    }
    if (mode == 0) pay_one_block_prap(deal, nullptr, nullptr, b, run.cmo_from_amt, CMO_PW_PRINCIPAL);
  }
}

// In a deal whose rules pay coupons, a block still owed more than the interest tolerance that no
// COUPON reached this period (none lists it, or the cash ran out before it) is reported.
void check_coupons_paid(cmop deal) {
  if (!deal->items.rules.classes.int_by_rules || deal->open_mode != 0) return;
  if (!cm_errchk_applies(deal, 10)) return;
  const double tol = cm_deal_tolerance(deal, CMO_TOL_INTEREST);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (b->b_coupon_paid || b->blk_int_due <= tol || b->blk_notional || b->blk_outside_of_deal ||
        b->blk_no_support_cpn || b->blk_curbal < kPaidDown)
      continue;
    char msg[512];
    std::snprintf(msg, sizeof msg, CMO_MSG_COUPON_MISSING,
                  dbgname_from_blockno(deal, b->blk_no).c_str(), b->blk_int_due, tol);
    test_whole_loan_if_xxxx(deal, msg, 3, 0);
  }
}

// Blocks maturing this period are paid what the credit enhancements covering their maturity
// balance release.
void pay_maturing_blocks(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->b_credit_mat_per == deal->curper) cm_pay_block_maturbal(deal, b);
}

// The interest of a block that pays less often than monthly and was paid principal in a month
// it pays no interest: the interest its beginning balance accrued up to now is computed and, when
// the rules paid it none, paid from what the period has left. The rules' own payment of it is
// checked against what it accrued.
void settle_non_monthly_interest(cmop deal, blkp b) {
  cmo_rule_run &run = deal->items.rules.run;
  const double paid = b->blk_int_paid;
  const double balance = b->blk_curbal;
  const int32_t days = b->b_ndays_accrue;
  b->blk_int_paid = 0.0;
  b->blk_curbal = b->blk_begbal;
  b->b_ndays_accrue = cm_count_block_ndays_accrue_int(
      deal, b, deal->curdate, cm_block_daycount_code(b, deal->curper), nullptr, 0);
  if (b->b_ndays_accrue == 0) {
    b->blk_int_paid = paid;
    b->blk_curbal = balance;
    b->b_ndays_accrue = days;
    b->blk_int_due = 0.0;
    return;
  }
  pay_block_int(deal, b, 1);
  if (std::fabs(b->blk_int_due - paid) > 1.0 && deal->hdr.deal_name_kind != CMO_NAME_KIND_BDC)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_NON_MONTHLY_INTEREST,
                      dbgname_from_blockno(deal, b->blk_no).c_str(), b->blk_prin_paid, paid,
                      b->blk_int_due);
  if (paid >= kNothing || run.cmo_deal_cash < kNothing) {
    b->blk_int_paid = paid;
    b->blk_int_due = 0.0;
  } else {
    run.cmo_bv = run.cmo_deal_cash;
    cmo_from(deal, nullptr);
    pay_one_block_prap(deal, nullptr, nullptr, b, b->blk_int_due, CMO_PW_INTEREST);
  }
  b->blk_curbal = balance;
}

// Every block that did not pay interest in this month (its interest pay date lies in another)
// and was paid principal by the rules from a beginning balance above a cent. Blocks with a
// reduced-balance mode and blocks whose groups are paid down are left alone.
void non_monthly_interest(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (b->blk_nonpay_balred != 0 || b->b_assoc_state == CMO_ASSOC_PAID_DOWN) continue;
    if (b->b_paydate / 100 == deal->curdate / 100) continue;
    if (b->blk_prin_paid < kNothing || b->blk_begbal <= 0.01) continue;
    settle_non_monthly_interest(deal, b);
  }
}

// The class accounts, checks, clean-up and surplus.
void close_rules(cmop deal) {
  cmo_class_run &k = deal->items.rules.classes;
  const classp root = deal->items.cmo_root_classp;
  if (root) {
    cmo_from(deal, nullptr);
    for (int32_t i = 0; i < deal->items.cmo_ntop_classes; ++i)
      distr_class_account(deal, deal->items.cmo_vtop_classes[i], 1);
  }
  check_coupons_paid(deal);
  if (k.matur_by_credit) pay_maturing_blocks(deal);
  if (root) sweep_class_accounts(deal);
  k.rules_cleanup_phase = 1;
  cmo_from(deal, nullptr);
  if (root && deal->items.rules.run.cmo_from_amt >= kNothing) clean_up_blocks(deal);
  non_monthly_interest(deal);
  if (deal->items.rules.run.pay.n_blocks_paying > 0 && !root) cm_cleanup_blocks_with_bv(deal, 1);
  k.rules_cleanup_phase = 0;
  cm_pay_1per_surplus(deal);
}

} // namespace

void fini_payrules(cmop deal) {
  cmo_class_run &k = deal->items.rules.classes;
  k.bucket_phase = 3;
  if (deal->hdr.swap_debenture_deal) {
    deal->items.rules.run.cmo_from_amt = 0.0;
  } else {
    close_rules(deal);
  }
  for (cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next) cm_pay_1per_irr(deal, irr, 1);
  k.coll_buy_cash = 0.0;
}
