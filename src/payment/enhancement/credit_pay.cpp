// The CREDIT_ENHANCEMENT pay action (see credit_pay.h).
#include "payment/enhancement/credit_pay.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "clock/tranche_balances.h"
#include "collateral/groups/coll_balances.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/rule_args.h"
#include "parser/front/expr_eval.h"
#include "parser/front/number_or_expr.h"
#include "payment/enhancement/credit_availability.h"
#include "payment/enhancement/credit_funds.h"
#include "payment/enhancement/payrule_periods.h"
#include "payment/rules/calc_variables.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/source_deduction.h"

// Works out what each credit named by a pay rule should receive, moves the money and books it.
// Control runs from credit_pay, which picks the mode, through cm_pay_one_credit and
// cm_credit_pay_target to cm_credit_pay_1cred, which books the deposit; a pro rata reimbursement
// fixes its targets before it pays. Money for a rule-funded credit must leave the rule's source
// through deduct_from_source before the booking, because the booking takes nothing for that kind.
// Amounts under kNothing count as zero.
const char CMO_MSG_NO_CREDIT_NAMED[] = "No credit enhancement named %s";
const char CMO_MSG_CREDIT_RULEPAY_NEEDS[] = "CM_CREDIT_RULEPAY: requires subject to: PROPORTION";
const char CMO_MSG_CREDIT_RULEPAY_CONFLICT[] = "CM_CREDIT_RULEPAY: # of proportions conflict";
const char CMO_MSG_ITEM_BAL_TYPE[] = "CM_ITEM_BAL: bad item_type";
const char CMO_MSG_BAD_CLASS_NO[] = "Bad class# %d";

namespace {

constexpr double kNothing = 5e-5;
// Start of a chain of minimums, so that the first limit that applies replaces it.
constexpr double kNoLimit = 9.99e20;

bool has_kind(const prp *clause, int32_t kind) { return clause->pr_kind == kind; }
// Both kinds cap the target at the payout to date and lower that payout when the deposit is
// booked.
bool reimburse(const prp *clause) {
  return has_kind(clause, CMO_PRK_REIMBURSE) || has_kind(clause, CMO_PRK_REIMBURSE_PRO_RATA);
}

bool funds_interest(const cmo_credit &c) { return c.cr_fund_from_what[CMO_PAYWHAT_INTEREST] != 0; }
bool funds_principal(const cmo_credit &c) { return c.cr_fund_from_what[CMO_PAYWHAT_PRINCIPAL] != 0; }
// Values 1 to cmo_nblocks are block numbers, so the CMO_CRED_* source codes must stay outside that
// range.
bool funded_by_block(cmop deal, const cmo_credit &c) {
  return c.cr_fund_from >= 1 && c.cr_fund_from <= deal->items.cmo_nblocks;
}

// The balance FUNDING_AT applies to: FUNDING_BAL's value, else the ON items' balances.
double funding_base(cmop deal, const cmo_credit &c) {
  if (c.cr_has_fund_bal) return cm_eval_num_or_expr(deal, c.cr_fund_bal, c.cr_fund_bal_expr);
  double base = 0.0;
  // Without ON lists the base stays 0, and a FUNDING_AT target with it.
  for (int32_t i = 0; c.cr_on_types && c.cr_on_numbers && i < c.cr_n_on; ++i)
    base += cm_item_bal(deal, c.cr_on_types[i], c.cr_on_numbers[i]);
  return base;
}

// Takes the deposit off a block: off its interest, the part the interest cannot give off its
// principal when that funds too; off its principal alone when only principal funds.
const char *take_from_block(const cmo_credit &c, blkp b, double amount) {
  if (!funds_interest(c)) {
    b->blk_prin_paid -= amount;
    return "Block princ";
  }
  const double before = b->blk_int_paid;
  b->blk_int_paid -= amount;
  if (!funds_principal(c)) return "Block int";
  // With interest 30, principal 100 and a deposit of 50, interest falls to -20; rest is then 20,
  // so principal ends at 80 and interest at 0.
  if (b->blk_int_paid < 0.0 && before > 0.0) {
    const double rest = std::min(-b->blk_int_paid, amount);
    b->blk_prin_paid -= rest;
    b->blk_int_paid += rest;
  }
  return "Block int & princ";
}

// The source pays the deposit; the label names it for the trace.
const char *take_from_source(cmop deal, const cmo_credit &c, double amount) {
  switch (c.cr_fund_from) {
  case CMO_CRED_COLLAT: deal->items.rules.run.cmo_deal_cash -= amount; return "Collateral";
  case CMO_CRED_CASH: deal->items.rules.run.cmo_deal_cash -= amount; return "Cash";
  case CMO_CRED_EXTERNAL: return "External";
  // Nothing is taken here, because the rule's source has already been charged through
  // deduct_from_source; taking it again would count the deposit twice.
  case CMO_CRED_RULES: return "Payrules";
  default: break;
  }
  const blkp b = funded_by_block(deal, c) ? cmo_blockno_p(deal, c.cr_fund_from) : nullptr;
  return b ? take_from_block(c, b, amount) : "";
}

void pay_sections(cmop deal, const prp *clause) {
  const cmo_rule_fields &rf = deal->items.rules;
  if (rf.run.cmo_from_amt < kNothing) return;
  const int32_t n = clause->pr_nsegs;
  if (rf.run.proportion_count < 1) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_CREDIT_RULEPAY_NEEDS, "", "");
    return;
  }
  // There must be one proportion per section, and the sections must fit the work array, since the
  // copy below reads n entries from it.
  if (rf.run.proportion_count != n || n > rf.seg_work_cap) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_CREDIT_RULEPAY_CONFLICT, "", "");
    return;
  }
  // Copied up front so that a payment cannot alter a later section's amount, whatever the calls do
  // to the work array.
  const std::vector<double> amounts(rf.seg_work1, rf.seg_work1 + n);
  for (int32_t i = 0; i < n; ++i) {
    double m = amounts[static_cast<size_t>(i)];
    // What one credit leaves is offered to the next in the same section; it does not pass to
    // another section.
    for (const prap *a = cm_clause_section(clause, i); a; a = a->pra_next)
      m = cm_pay_one_credit(deal, clause, a, m);
  }
}

// REIMBURSE PRO_RATA: the first credit of every section shares what the rule pays in proportion
// to its target.
void reimburse_pro_rata(cmop deal, const prp *clause) {
  std::vector<credp> credits;
  std::vector<double> targets;
  double total = 0.0;
  for (int32_t i = 0; i < clause->pr_nsegs; ++i) {
    const prap *a = cm_clause_section(clause, i);
    credp c = a ? find_credit_from_prap(deal, a) : nullptr;
    // A credit left out here is missing from the total too, so its share goes to the others.
    if (!c || cm_credit_ignore_for(deal, c, CMO_CREDIT_FOR_INTEREST)) continue;
    credits.push_back(c);
    // Targets are fixed before the first booking, because a booking changes the balances and
    // payouts they are read from.
    targets.push_back(cm_credit_pay_target(deal, clause, c));
    total += targets.back();
  }
  // This also keeps the division by total below away from zero.
  if (total < kNothing) return;
  const double asked = std::min(total, deal->items.rules.run.cmo_from_amt);
  const double paid = deduct_from_source(deal, nullptr, asked, asked, CMO_DEDUCT_OTHER, 0);
  if (paid < kNothing) return;
  // Targets of 300 and 100 with 200 paid give 300 * 200 / 400 = 150 and 100 * 200 / 400 = 50.
  for (size_t i = 0; i < credits.size(); ++i)
    cm_credit_pay_1cred(deal, clause, credits[i], targets[i] * paid / total);
}

} // namespace

void credit_pay(cmop deal, const prp *clause) {
  // Tested before the section count, since this mode walks the sections itself, even a single one.
  if (has_kind(clause, CMO_PRK_REIMBURSE_PRO_RATA)) {
    reimburse_pro_rata(deal, clause);
    return;
  }
  if (clause->pr_nsegs >= 2) {
    pay_sections(deal, clause);
    return;
  }
  // The available amount is read afresh for each credit and the returned remainder is dropped,
  // unlike in pay_sections, which hands the remainder on.
  for (const prap *a = cm_clause_section(clause, 0); a; a = a->pra_next)
    cm_pay_one_credit(deal, clause, a, deal->items.rules.run.cmo_from_amt);
}

double cm_pay_one_credit(cmop deal, const prp *clause, const prap *arg, double amount) {
  credp c = find_credit_from_prap(deal, arg);
  if (!c || cm_credit_ignore_for(deal, c, CMO_CREDIT_FOR_INTEREST)) return amount;
  // EXCESS draws money out of the credit instead of paying in. The offered amount plays no part,
  // so returning 0 does not keep later credits in the section from being drawn.
  if (has_kind(clause, CMO_PRK_EXCESS)) {
    cm_excess_credit_balance(deal, c, CMO_EXCESS_BY_RULE);
    return 0.0;
  }
  double target = cm_credit_pay_target(deal, clause, c);
  // Only a rule-funded credit is held to the offer. What gets booked is the sum deduct_from_source
  // gave, not the sum asked for, so the credit and the source agree.
  if (c->cr_fund_from == CMO_CRED_RULES) {
    target = std::min(target, amount);
    if (target >= kNothing) target = deduct_from_source(deal, nullptr, target, target, CMO_DEDUCT_OTHER, 0);
  }
  if (target >= kNothing) cm_credit_pay_1cred(deal, clause, c, target);
  return amount - target;
}

// Takes a starting figure and narrows it by each limit that applies. FUNDING_AMOUNT replaces the
// FUNDING_AT figure, even a smaller one, while the steps after it can only lower the target.
double cm_credit_pay_target(cmop deal, const prp *clause, const cmo_credit *credit) {
  const cmo_credit &c = *credit;
  double target = kNoLimit;
  if (c.cr_has_fund_at) {
    const int32_t n = cm_periods_since_last_payrule(deal, std::max(1, deal->max_payrule_freq));
    // A base of 1,200,000 at a rate of 0.5 over 3 periods gives 1,200,000 * 0.5 / 1200 * 3 = 1500;
    // the 1200 turns a yearly percentage into a monthly fraction.
    target = funding_base(deal, c) * cm_eval_num_or_expr(deal, c.cr_fund_at, c.cr_fund_at_expr) /
             1200.0 * n;
  }
  if (c.cr_has_fund_amount) target = cm_eval_num_or_expr(deal, c.cr_fund_amount, c.cr_fund_amount_expr);
  if (funded_by_block(deal, c)) {
    // A block that cannot be found has 0 to give, which holds the target to 0.
    const blkp b = cmo_blockno_p(deal, c.cr_fund_from);
    const double has = b ? (funds_interest(c) ? b->blk_int_paid : 0.0) +
                               (funds_principal(c) ? b->blk_prin_paid : 0.0)
                         : 0.0;
    target = std::min(target, has);
  }
  if (c.cr_has_payment_cap)
    target = std::min(target, cm_eval_num_or_expr(deal, c.cr_payment_cap, c.cr_payment_cap_expr));
  if (reimburse(clause)) target = std::min(target, cm_credit_payout_to_date(deal, credit));
  // A letter of credit's balance is what has been drawn on it, so a deposit can repay no more than
  // that.
  if (c.cr_kind == CMO_CRED_LETTER_OF_CREDIT) target = std::min(target, cm_credit_balance(deal, credit));
  return target;
}

// Does not check the amount, so callers must limit it first. A deposit raises a reserve fund's
// balance but lowers that of a letter of credit, where it repays a drawing; for other kinds no
// balance moves.
void cm_credit_pay_1cred(cmop deal, const prp *clause, credp credit, double amount) {
  double &balance = cm_credit_balance(deal, credit);
  if (credit->cr_kind == CMO_CRED_RESERVE_FUND) balance += amount;
  else if (credit->cr_kind == CMO_CRED_LETTER_OF_CREDIT) balance -= amount;
  if (clause->pr_var > 0) cm_store_pr_calcvars(deal, clause, amount, 1);
  if (reimburse(clause)) cm_credit_payout_to_date(deal, credit) -= amount;
  // The deposit has to be in its slot before the shadow block is refreshed, since that block shows
  // withdrawals less deposits.
  credit->cr_run_work[CMO_CRW_DEPOSITS] += amount;
  cm_update_cred_blkp(deal, credit);
  const char *source = take_from_source(deal, *credit, amount);
  if (cm_dbg_window_open(deal)) {
    const char *name = cm_longname(&credit->cr_name);
    cm_rule_trace(deal, "CRED  %s deposit from %s of $ %.2f  %s bal now $ %.2f accum_payout $ %.2f\n",
                  name, source, amount, name, balance, cm_credit_payout_to_date(deal, credit));
  }
}

// An unknown block or tranche counts as 0 without an error, while a bad class number or type
// raises one.
double cm_item_bal(cmop deal, int32_t type, int32_t no) {
  switch (type) {
  case CMO_ON_COLLAT: return cm_coll_bal_lagmon(deal, no, 0);
  case CMO_ON_BLOCK: {
    const blkp b = cmo_blockno_p(deal, no);
    return b ? b->blk_curbal : 0.0;
  }
  case CMO_ON_CLASS: {
    const classp c = no >= 1 && no <= deal->items.cmo_nclasses ? cm_resolve_classno(deal, no) : nullptr;
    if (!c) cm_errdief(deal, 0, CMO_MSG_BAD_CLASS_NO, no);
    return c ? c->class_curbal : 0.0;
  }
  case CMO_ON_TRANCHE: {
    const trp t = cmo_trancheno_p(deal, no);
    return t ? cm_tr_curbal(deal, t, 1, 0) : 0.0;
  }
  default: cm_errdie(deal, 0, nullptr, CMO_MSG_ITEM_BAL_TYPE, "", ""); return 0.0;
  }
}

credp find_credit_from_prap(cmop deal, const prap *arg) {
  // Codes start at 1: code 1 is credits[0], and code 0 gives -1 and ends in the error below.
  const int32_t at = arg->pra_code - 1;
  const cmo_items &it = deal->items;
  credp c = it.credits && at >= 0 && at < it.n_credits ? it.credits[at] : nullptr;
  if (!c) {
    char text[512];
    std::snprintf(text, sizeof text, CMO_MSG_NO_CREDIT_NAMED, cm_prap_name(arg));
    cm_prap_errdie(deal, arg, text);
  }
  // Null when the error call returns; the callers here test for it.
  return c;
}
