// The pay-action dispatcher (see dispatcher.h).
#include "payment/actions/dispatcher.h"

#include <vector>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/classes.h"
#include "deal/items/pay_whats.h"
#include "deal/items/symvar_table.h"
#include "parser/rules/rule_records.h"
#include "payment/actions/accrual_pay.h"
#include "payment/actions/block_actions.h"
#include "payment/actions/block_cleanup.h"
#include "payment/actions/coupon_pay.h"
#include "payment/actions/hedge_pay.h"
#include "payment/actions/increment_pay.h"
#include "payment/actions/interest_pay.h"
#include "payment/actions/nsis_pay.h"
#include "payment/actions/addlx_pay.h"
#include "payment/actions/sameas_pay.h"
#include "payment/actions/servfee_pay.h"
#include "payment/actions/prorata_pay.h"
#include "payment/classes/class_actions.h"
#include "payment/classes/class_passdown.h"
#include "payment/enhancement/credit_pay.h"
#include "payment/enhancement/expense_pay.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/rule_trace.h"
#include "payment/trading/trading_actions.h"
#include "util/error_record.h"

// Walks the PAY records of one rule in order and hands each to the action for its type. All
// records draw on the shared cmo_from_amt, so what one pays decides whether later ones run at all.
// Records with the CLASS modifier take a separate, shorter table; the others are each followed by
// a clean-up of the blocks left marked. Payments queued on classes are passed down once, after the
// last record. The walk can be re-entered, because an xDRF_ADDLX record runs another rule through
// cmo_pay.
const char CMO_MSG_ILLEGAL_PAY[] = "Illegal CMO_PAY";
const char CMO_MSG_CLASS_MODIFIER[] = "Can't use payrule with CLASS modifier";

namespace {

constexpr double kSmallCash = 5e-5;
constexpr int32_t kHold = PRA_CODE_ARGKEY_FIRST + ARGKEY_HOLD;

// The pay types that run even while the rule has almost nothing to pay: they accrue, change
// coupons or balances, or take money from elsewhere.
bool runs_on_small_cash(int32_t paytype) {
  // A pay type not listed here is skipped once the rule's cash is gone, so a new action that must
  // run without cash has to be added to this list.
  switch (paytype) {
  case CMO_PAY_ACCRUE:
  case CMO_PAY_RETURN_ACCRUAL:
  case CMO_PAY_COUPON:
  case CMO_PAY_CREDIT_ENHANCEMENT:
  case CMO_PAY_DECREMENT:
  case CMO_PAY_INCREMENT:
  case CMO_PAY_SAMEAS:
  case CMO_PAY_HEDGE:
    return true;
  default:
    return false;
  }
}

// PRO_RATA: block by block for the shortfall-type pay-whats, by class basis for PRINCIPAL and
// WRITEDOWN over several sections, else by current balances.
void pro_rata(cmop deal, prp *clause) {
  // This test comes first and settles the matter whatever the number of sections; the basis method
  // is considered only for the pay-whats it turns down.
  if (cm_paywhat_use_block_prorata_pay(deal, clause->pr_paywhat)) {
    cm_block_prorata_pay(deal, clause);
    return;
  }
  const bool basis = clause->pr_paywhat == CMO_PW_PRINCIPAL || clause->pr_paywhat == CMO_PW_WRITEDOWN;
  // With a single section there is nothing to allocate between sections, so even PRINCIPAL and
  // WRITEDOWN take the simple path.
  if (basis && clause->pr_nsegs > 1) cm_block_prorata_pay_basis(deal, clause);
  else cmo_simple_concurrent_pay(deal, clause, CMO_CONCURRENT_PRO_RATA);
}

// A record without the CLASS modifier; false when it was refused.
bool block_action(cmop deal, const payrule *rule, prp *clause) {
  const int32_t type = clause->pr_subtype;
  switch (type) {
  case CMO_PAY_CONSTANT_RATIO: cmo_constant_ratio(deal, clause); break;
  case CMO_PAY_ACCRUE: cmo_accrue(deal, rule, clause); break;
  case CMO_PAY_RETURN_ACCRUAL: cmo_return_accrual(deal, rule, clause); break;
  case CMO_PAY_SEQUENTIAL: cmo_sequential_pay(deal, clause); break;
  case CMO_PAY_PRO_RATA: pro_rata(deal, clause); break;
  case CMO_PAY_ORIGINAL_RATIO: cmo_simple_concurrent_pay(deal, clause, CMO_CONCURRENT_ORIGINAL_RATIO); break;
  case CMO_PAY_CONCURRENT: concurrent_pay(deal, clause); break;
  case CMO_PAY_RATIO: ratio_pay(deal, clause); break;
  case CMO_PAY_CASH_ACCOUNT: cash_account_pay(deal, rule, clause); break;
  case CMO_PAY_NOWHERE: nowhere_pay(deal, clause); break;
  case CMO_PAY_COUPON: coupon_pay(deal, clause); break;
  case CMO_PAY_HEDGE: hedge_pay(deal, clause); break;
  case CMO_PAY_TEST_PAY: test_pay(deal, clause); break;
  case CMO_PAY_CREDIT_ENHANCEMENT: credit_pay(deal, clause); break;
  case CMO_PAY_EXPENSE: cm_expense_pay(deal, clause); break;
  case CMO_PAY_XDRF_ADDLX: cm_drf_addlx_pay(deal, clause); break;
  case CMO_PAY_NONSUP_INTSHORT: nsis_pay(deal, clause); break;
  case CMO_PAY_SAMEAS: sameas_pay(deal, clause, 0); break;
  case CMO_PAY_RECOLLAT: recollat_pay(deal, clause); break;
  case CMO_PAY_BUY_COLLAT: buy_collat_pay(deal, clause); break;
  case CMO_PAY_SELL_COLLAT: sell_collat_pay(deal, clause); break;
  case CMO_PAY_AS_INTEREST: interest_pay(deal, clause); break;
  // Both types share one action, and the last argument tells it the direction: true for INCREMENT,
  // false for DECREMENT.
  case CMO_PAY_DECREMENT:
  case CMO_PAY_INCREMENT: increment_pay(deal, clause, type == CMO_PAY_INCREMENT); break;
  case CMO_PAY_SERVFEE: servfee_pay(deal, clause); break;
  default: // REDUCE and codes outside the list
    cm_errdie(deal, 0, nullptr, CMO_MSG_ILLEGAL_PAY, "", "");
    return false;
  }
  return true;
}

void class_action(cmop deal, prp *clause) {
  const int32_t type = clause->pr_subtype;
  switch (type) {
  case CMO_PAY_SEQUENTIAL: class_sequential_pay(deal, clause); break;
  case CMO_PAY_PRO_RATA: class_prorata_pay(deal, clause); break;
  case CMO_PAY_CONCURRENT: class_concurrent_pay(deal, clause); break;
  case CMO_PAY_ACCRUE: class_accrue_pay(deal, clause); break;
  case CMO_PAY_DECREMENT:
  case CMO_PAY_INCREMENT: increment_pay(deal, clause, type == CMO_PAY_INCREMENT); break;
  default: cm_errdieno(deal, CMO_MSG_CLASS_MODIFIER, type); break;
  }
}

// After a block action: the blocks it marked are cleaned up from class accounts when the deal
// distributes through them, else from bond value.
void cleanup_marked(cmop deal) {
  // The count is kept by the code that marks and unmarks blocks, so the usual case of no marked
  // block costs no walk over the block list.
  if (deal->items.rules.run.pay.cmo_cleanup_count <= 0) return;
  if (deal->items.cmo_root_classp) cm_cleanup_blocks_with_cash(deal);
  else cm_cleanup_blocks_with_bv(deal, 0);
}

// Passes class payments down until a whole pass over the pending classes passes nothing.
void pass_pending_classes(cmop deal) {
  std::vector<cmo_class *> &pending = deal->items.rules.classes.pending_classes;
  // If class A passes a payment to subclass B, that pass counts as progress and the list is walked
  // again so that B can pass it on. The list is emptied only after a pass without progress.
  while (!pending.empty()) {
    bool passed = false;
    // Classes may join the list during a pass: walk it by index.
    for (size_t i = 0; i < pending.size(); ++i)
      if (cm_class_pass_payment(deal, pending[i])) passed = true;
    if (passed) continue;
    // The flags are reset together with the list, so that no class stays flagged as pending once
    // it is no longer listed.
    for (cmo_class *c : pending) c->class_pay.class_pending_flag = CMO_PENDING_NONE;
    pending.clear();
  }
}

void trace_record(cmop deal, const prp *clause, bool &shown) {
  // In meta mode the end marker of a record is written when the next one is shown, so it follows
  // everything the record traced. cmo_pay writes the marker for the last record.
  if (shown && deal->hdr.predefined.dbg_meta) {
    cm_rule_trace(deal, "<META: EOR>\n");
    shown = false;
  }
  deal->items.rules.run.pay.cmo_trace_lineno = clause->pr_lineno;
  cm_display_payrule(deal, clause, pay_list);
  shown = true;
}

} // namespace

void cmo_pay(cmop deal, const payrule *rule) {
  cmo_rule_run &run = deal->items.rules.run;
  // The check runs before the first record and clears its own flag, so it happens once until the
  // flag is set again. A rule without records leaves the flag standing.
  if (run.pay.cmo_senmezsub_check && rule->pb_pay) validate_senmezsub_settings(deal);
  const bool traced = cm_dbg_window_open(deal) != 0;
  bool shown = false;
  for (prp *clause = rule->pb_pay; clause; clause = clause->pr_next) {
    // The running amount is tested before each record, so skipping can begin partway through a
    // rule: once 0.00004 is left, a SEQUENTIAL record is passed over while a later ACCRUE still
    // runs.
    const bool skipped = run.cmo_from_amt < kSmallCash && !runs_on_small_cash(clause->pr_subtype);
    // A skipped record is normally left out of the trace, but meta mode shows it too.
    if (traced && (!skipped || deal->hdr.predefined.dbg_meta)) trace_record(deal, clause, shown);
    if (skipped) continue;
    if (clause->pr_class) {
      class_action(deal, clause);
      continue;
    }
    // A refused record ends the rule at once: neither the records after it nor the class pass-down
    // below are run.
    if (!block_action(deal, rule, clause)) return;
    cleanup_marked(deal);
  }
  // The pending list belongs to the deal, not to this call. A nested run therefore also passes
  // down what the outer rule has queued so far, and the outer rule handles only what is queued
  // after that.
  pass_pending_classes(deal);
  if (!traced) return;
  if (shown && deal->hdr.predefined.dbg_meta) cm_rule_trace(deal, "<META: EOR>\n");
  run.pay.cmo_trace_lineno = 0;
}

void cmo_zero_out_pay_hold_vars(cmop deal, const prp *pay, int all) {
  // Without `all` the step expression yields null, so only the record passed in is handled; a null
  // record does nothing.
  for (const prp *record = pay; record; record = all ? record->pr_next : nullptr) {
    for (int32_t i = 0; i < record->pr_nsegs; ++i) {
      const prap *first = cm_clause_section(record, i);
      if (!first || first->pra_code != kHold) continue;
      // The argument after HOLD names the variable that collects the held money. A negative index
      // means there is no such variable, and the section is left alone.
      const int32_t var = prap_to_subacct(deal, first->pra_next, 1);
      if (symvar *v = var >= 0 ? cm_symvar_entry(deal, var) : nullptr) v->sv_value = 0.0;
    }
  }
}

void validate_senmezsub_settings(cmop deal) {
  // The check compares each collateral-principal slot with what the rules allocated from it;
  // nothing records those allocations yet.
  if (cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
    cm_not_supported(deal, "Sen/mez/sub principal-allocation check", "validate_senmezsub_settings");
  // The flag is cleared whether or not the error level called for the check, so cmo_pay does not
  // come back here for each rule.
  deal->items.rules.run.pay.cmo_senmezsub_check = 0;
}

// Takes no money and changes nothing itself, but the dispatcher accepts the record as handled and
// still runs the clean-up after it.
void test_pay(cmop, const prp *) {}
