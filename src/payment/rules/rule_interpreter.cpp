// The rule-section interpreter (see rule_interpreter.h).
#include "payment/rules/rule_interpreter.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "payment/actions/coupon_pay.h"
#include "payment/actions/dispatcher.h"
#include "payment/rules/bondam_rules.h"
#include "payment/rules/calc_variables.h"
#include "payment/support/class_tree_refresh.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/from_sources.h"
#include "payment/interest/interest_paid.h"
#include "payment/interest/paid_down.h"
#include "payment/credit/class_support.h"
#include "payment/classes/class_interest.h"
#include "payment/classes/class_payments.h"
#include "payment/classes/default_section_end.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/subject_constraints.h"
#include "payment/rules/trace_prepay_rate.h"
#include "symbols/collateral/shiftint_fraction.h"
#include "symbols/scripts/payrule_script.h"
#include "symbols/scripts/script_exec.h"
#include "payment/rules/when_conditions.h"
#include "util/error_record.h"
#include "util/text.h"

// Walks a rule list in order and takes each rule through a fixed chain of steps, from its group
// test to its PAY actions. pay_block_princ drives the walk: run_rule handles one rule and answers
// with an after_rule value, and cmo_goto turns a GOTO into the next rule to run. The steps
// exchange amounts and switches through deal->items.rules.run, so their order matters.
// init_payrules sets that state up when init is given; a call without init goes on from the state
// it finds.
const char CMO_MSG_GOTO_RETURN[] = "GOTO RETURN not gone to!";
const char CMO_MSG_GOTO_NOT_FOUND[] = "GOTO %s  label not found";
const char CMO_MSG_GOTO_LOOP[] =
    "GOTO %s  taken %d times in one rule section: the rules loop without end";
const char CMO_MSG_BAD_SUBJECT_RET[] = "PAY_BLOCK_PRINC: bad SUBJECT return (%d)";

namespace {

constexpr const char *kEvalContext = "IAC";
constexpr const char *kEndOfRules = "END_OF_RULES";
constexpr const char *kReturn = "RETURN";
constexpr int32_t kRefreshPeriodStart = 9; // class-tree refresh reason of the period start

// Group states of a rule (`pb_run_state`): tested against its groups, dropped.
enum : uint8_t { RULE_GROUP_TESTED = 1, RULE_GROUP_DROPPED = 2 };

// What a rule leaves the loop to do.
enum class after_rule { next, go_to, end };

const char *label_of(const payrule *r) {
  return r->pb_label && r->pb_label->lb_text ? r->pb_label->lb_text : "";
}

// A rule written with SUPER applies its SUBJECT part even with nothing available.
bool super_rule(const payrule *r) {
  // One SUPER argument at the head of a section is enough, whichever clause of the SUBJECT list it
  // stands in.
  for (const prp *c = r->pb_subject; c; c = c->pr_next)
    for (int32_t i = 0; i < c->pr_nsegs && c->pr_segs; ++i)
      if (c->pr_segs[i] && c->pr_segs[i]->pra_super) return true;
  return false;
}

// False when the rule is dropped: all groups associated with its group are paid down.
bool group_allows(cmop deal, payrule *r) {
  // A rule in neither group state passes without a lookup. RULE_GROUP_DROPPED is kept on the rule
  // itself, so later passes drop it without testing the groups again.
  if (r->pb_run_state == RULE_GROUP_TESTED) {
    const group *g = cm_resolve_groupno(deal, r->pb_groupno);
    // A group number that does not resolve skips the rule this time but leaves its state at
    // RULE_GROUP_TESTED, so the next pass looks again.
    if (!g) return false;
    if (cm_all_assoc_groups_paid_down(deal, g, deal->curper, 0, 0)) r->pb_run_state = RULE_GROUP_DROPPED;
  }
  return r->pb_run_state != RULE_GROUP_DROPPED;
}

void trace_rule(cmop deal, const payrule *r, int32_t segment) {
  const cmo_rule_run &run = deal->items.rules.run;
  const bool cash = deal->hdr.cash_basis != 0;
  cm_rule_trace(deal, "     ------- %ld %s segment# %d:  Prepay=%.0f%%  %s=%.0f\n     ------- %s\n",
                static_cast<long>(deal->curdate), deal->deal_name.c_str(), segment,
                dbg_cur_preprate(deal), cash ? "Cash" : "PDA",
                cash ? run.cmo_deal_cash : run.cmo_bv + run.cmo_accrual, label_of(r));
}

// A script rule: the script alone, with the deal debugger's state handed to it and back.
void run_rule_script(cmop deal, scrhdlp script, int32_t segment) {
  const auto date = static_cast<long>(deal->curdate);
  const char *name = deal->deal_name.c_str();
  cm_payrule_dbg_cmop_to_scrhdlp(deal, script);
  if (script->dbg_mode)
    cm_rule_trace(deal, "     ------- Entering payrule script: --- %ld %s %d\n", date, name, segment);
  cm_exec_script(deal, script);
  // The script's debugger state is copied back only while the trace window is open; otherwise the
  // deal keeps its own.
  if (cm_dbg_window_open(deal)) cm_payrule_dbg_scrhdlp_to_cmop(deal, script);
  if (script->dbg_mode)
    cm_rule_trace(deal, "\n     ------- Exit from payrule script --- %ld %s %d\n", date, name,
                  segment);
  // Cleared last because the exit line above still tests it.
  script->dbg_mode = 0;
}

void reset_rule_state(cmo_rule_run &run, const payrule *r) {
  run.expect_rulekey = 0;
  run.proportion_count = 0;
  run.sched_limited = 0;
  // ignore_sched outlives the rule whose GOTO set it. It lasts until a rule with
  // pb_after_ignore_sched gets this far, even if that rule's WHEN then fails, or until
  // init_payrules.
  if (r->pb_after_ignore_sched) run.ignore_sched = 0;
  run.payout_pct_on = 0;
}

// One rule of the loop, from its group test to its PAY part.
after_rule run_rule(cmop deal, const char *section, payrule *r, int32_t segment) {
  cmo_rule_run &run = deal->items.rules.run;
  // Every return of after_rule::next, here and below, also passes over the rule's GOTO: a jump is
  // taken only by a rule that gets as far as its PAY step.
  if (!group_allows(deal, r) || !cm_applicable_rule(deal, section, r)) return after_rule::next;
  const bool traced = cm_dbg_window_open(deal) != 0;
  if (traced) trace_rule(deal, r, segment);
  reset_rule_state(run, r);
  if (r->pb_script) {
    run_rule_script(deal, static_cast<scrhdlp>(r->pb_script), segment);
    return after_rule::next;
  }
  if (!cmo_when(deal, r->pb_when)) return after_rule::next;
  if (r->pb_hold) cmo_zero_out_pay_hold_vars(deal, r->pb_pay, 1);
  cmo_from(deal, r);
  // A whole-loan deal runs this step for rules without CALCULATE entries too, so cmo_calc must
  // accept a null list.
  if (r->pb_calc || deal->items.cmo_whole_loan) cmo_calc(deal, r->pb_calc);
  if (r->pb_subject) {
    const int32_t result = cmo_subject(deal, r, !super_rule(r));
    // An unknown result ends the section instead of falling through to PAY, in case the error call
    // comes back.
    if (result != CMO_SUBJECT_PAY && result != CMO_SUBJECT_END && result != CMO_SUBJECT_SKIP) {
      cm_errdief(deal, 0, CMO_MSG_BAD_SUBJECT_RET, result);
      return after_rule::end;
    }
    if (result == CMO_SUBJECT_END) return after_rule::end;
    // A skipped rule is paid all the same while the debugger shows META lines.
    if (result == CMO_SUBJECT_SKIP && !(traced && deal->hdr.predefined.dbg_meta))
      return after_rule::next;
  }
  if (r->pb_pay) cmo_pay(deal, r);
  return r->pb_goto ? after_rule::go_to : after_rule::next;
}

// The rule at position `position` of the list (from 1), or NULL past its end.
payrule *rule_at(payrule *rules, int32_t position) {
  payrule *r = rules;
  // Position 1 is the head, so position 3 follows two links. A position past the end runs r down
  // to null.
  for (int32_t i = 1; r && i < position; ++i) r = r->pb_next;
  return position >= 1 ? r : nullptr;
}

} // namespace

void init_payrules(cmop deal) {
  cmo_rule_run &run = deal->items.rules.run;
  run.eval_context = kEvalContext;
  cm_refresh_class_trees(deal, nullptr, kRefreshPeriodStart);
  cm_setup_class_inttopays(deal);
  cm_clear_class_receipts(deal);
  // The spread of a deal whose rules pay coupons leaves out the interest they are still to pay.
  run.rule_int_due = deal->items.rules.classes.int_by_rules ? cm_rules_interest_due(deal) : 0.0;
  // With cash 1000, bond value 900 and 60 of interest due, the spread starts at 40; without
  // int_by_rules it would be 100.
  run.cmo_spread = run.cmo_deal_cash - run.cmo_bv - run.rule_int_due;
  run.cmo_accrual = 0.0;
  run.ignore_sched = 0;
  run.alloc_pct_on = 0;
  // The period's class allocations start again: no bucket, no allocated slots, no payment
  // waiting for pass-down.
  cmo_class_run &k = deal->items.rules.classes;
  k.bucket_phase = 0;
  std::fill(std::begin(k.calc_slots), std::end(k.calc_slots), 0.0);
  std::fill(std::begin(k.calc_slot_set), std::end(k.calc_slot_set), uint8_t{0});
  // The flags sit on the classes, so they are reset while the list still names them; clearing it
  // first would leave them set.
  for (classp c : k.pending_classes) c->class_pay.class_pending_flag = CMO_PENDING_NONE;
  k.pending_classes.clear();
  cm_reset_slippery_jumps(deal);
  cm_shiftint_new_pass(deal);
  cm_clear_coupon_paid(deal);
  cm_calc_support_info(deal);
}

payrule *cmo_goto(cmop deal, payrule *rules, const payrule *rule, int32_t &segment,
                  int32_t &return_segment) {
  const char *target = rule->pb_goto;
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "\n      GOTO %s%s\n", rule->pb_ignore_sched ? "Ignore_Schedules " : "", target);
  // The two reserved targets are tested before the label search, so a label spelled the same can't
  // be reached by GOTO.
  if (std::strcmp(target, kEndOfRules) == 0) return nullptr;
  if (std::strcmp(target, kReturn) == 0) {
    if (return_segment < 1) {
      cm_errdie(deal, 0, nullptr, CMO_MSG_GOTO_RETURN, "", "");
      return nullptr;
    }
    segment = return_segment;
    // RETURN uses up the saved position, so a second RETURN needs another label GOTO first.
    return_segment = -1;
    return rule_at(rules, segment);
  }
  // Only one position is kept, so a label GOTO taken before RETURN replaces it. If rule 3 jumps to
  // a label at position 7, return_segment is 4 and segment becomes 7; a later RETURN resumes at
  // rule 4.
  return_segment = segment + 1;
  if (rule->pb_ignore_sched) deal->items.rules.run.ignore_sched = 1;
  segment = 1;
  for (payrule *r = rules; r; r = r->pb_next, ++segment)
    if (r->pb_label && r->pb_label->lb_text && strcmp_upto_first_space(r->pb_label->lb_text, target) == 0)
      return r;
  cm_errdief(deal, 0, CMO_MSG_GOTO_NOT_FOUND, target);
  return nullptr;
}

void pay_block_princ(cmop deal, int init, const char *section, payrule *rules) {
  cmo_rule_run &run = deal->items.rules.run;
  if (init) {
    init_payrules(deal);
    if (!section && cm_dbg_window_open(deal)) {
      if (deal->hdr.predefined.dbg_meta) cm_rule_trace(deal, "<META: BOP>\n");
      cm_rule_trace(deal, "      Starting funds:  PDA=%.0f; BV=%.0f; accrual=%.0f; spread=%.0f\n",
                    run.cmo_bv + run.cmo_accrual, run.cmo_bv, run.cmo_accrual, run.cmo_spread);
    }
    cm_handle_bondam_rules(deal, 3);
  }
  int32_t segment = 1;
  int32_t return_segment = -1;
  int32_t gotos = 0;
  for (payrule *r = rules; r;) {
    const after_rule next = run_rule(deal, section, r, segment);
    // Leaving by break rather than return lets the closing steps after the loop run, also after an
    // error.
    if (next == after_rule::end) break;
    if (next == after_rule::next) {
      r = r->pb_next;
      ++segment;
      continue;
    }
    // A backward GOTO that nothing ends would loop for ever within the period.
    if (++gotos > CMO_MAX_SECTION_GOTOS) {
      cm_errdief(deal, 0, CMO_MSG_GOTO_LOOP, r->pb_goto, CMO_MAX_SECTION_GOTOS);
      break;
    }
    r = cmo_goto(deal, rules, r, segment, return_segment);
  }
  if (!init) return;
  // Only the call that set the context clears it, and only a default section goes on to
  // fini_payrules.
  run.eval_context = nullptr;
  if (section) return;
  if (cm_dbg_window_open(deal) && deal->hdr.predefined.dbg_meta) cm_rule_trace(deal, "<META: EOP>\n");
  fini_payrules(deal);
}
