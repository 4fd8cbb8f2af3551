// SUBJECT constraints of payment rules (see subject_constraints.h).
#include "payment/rules/subject_constraints.h"

#include <algorithm>

#include "clock/rule_arg_balances.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "parser/rules/rule_arg_read.h"
#include "parser/rules/rule_arg_values.h"
#include "parser/rules/rule_records.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/from_services.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/subject_schedules.h"

// Runs a rule's SUBJECT clauses in order over one shared run state. cmo_subject hands each clause
// to apply, which picks a handler by pr_subtype; the handlers cut cmo_from_amt or leave settings
// and per-section shares for later steps. Each clause works on the total left by the one before,
// so order matters: a ceiling ahead of PROPORTION lowers the shares, while one behind it lowers
// only the total. A skip result ends the loop at once.
const char CMO_MSG_ILLEGAL_SUBJECT[] = "Illegal CMO_SUBJECT";
const char CMO_MSG_PROPORTION_DATE[] = "Not allow date in subj to: PROPORTION";

namespace {

// Codes of subject_list.
enum : int32_t {
  // Codes 0 to 2 all go to subjto_sched; 1, unnamed here, is the balance schedule there.
  S_AMORT_SCHED = 0,
  S_FACTOR_SCHED = 2,
  S_CEILING = 3,
  S_ORIGINAL_PROPORTION = 4,
  S_PROPORTION = 5,
  S_NON_MONTHLY = 6,
  S_SUBACCOUNT = 7,
  S_PAYRULE_OK = 8,
  S_PAYOUT_PCT = 9,
};

// Dollar amounts below this count as zero, which absorbs floating-point residue.
constexpr double kNothing = 5e-5;
constexpr int32_t kBalance = PRA_CODE_ARGKEY_FIRST + ARGKEY_BALANCE;
constexpr int32_t kFactor = PRA_CODE_ARGKEY_FIRST + ARGKEY_FACTOR;
constexpr int32_t kPct = PRA_CODE_ARGKEY_FIRST + ARGKEY_PCT;

prap *section(const prp *clause, int32_t i) { return cm_clause_section(clause, i); }

double &total(cmop deal) { return deal->items.rules.run.cmo_from_amt; }

// A section's value for PROPORTION: an amount or expression, else the original (CURRENT: the
// current) balance of the blocks and classes it lists. False when an error stopped it.
bool proportion_value(cmop deal, const prp *clause, prap *a, double &value) {
  // The evaluated figure is also written back to the argument's pra_dblval.
  if (a && (a->pra_code == PRA_CODE_EXPR || a->pra_code == PRA_CODE_AMOUNT)) {
    value = a->pra_dblval = cm_arg_dblval(deal, a);
    return true;
  }
  if (a && a->pra_code == PRA_CODE_DATE) {
    cm_prap_errdie(deal, a, CMO_MSG_PROPORTION_DATE);
    return false;
  }
  double orig = 0.0;
  double cur = 0.0;
  agg_arg_blk_bal(deal, a, &orig, &cur);
  value = clause->pr_kind == CMO_PRK_CURRENT ? cur : orig;
  return true;
}

// Applies one clause; CMO_SUBJECT_SKIP stops the rule.
int32_t apply(cmop deal, const payrule *rule, const prp *clause, bool strict) {
  cmo_rule_run &run = deal->items.rules.run;
  switch (clause->pr_subtype) {
  case S_CEILING: subj_ceiling(deal, clause); break;
  case S_ORIGINAL_PROPORTION: original_proportion(deal, clause); break;
  case S_PROPORTION: return assign_proportion(deal, clause, strict) ? CMO_SUBJECT_SKIP : CMO_SUBJECT_PAY;
  case S_NON_MONTHLY: run.expect_rulekey = clause->pr_kind; break;
  case S_SUBACCOUNT: subj_subaccount(deal, clause); break;
  case S_PAYRULE_OK: break;
  case S_PAYOUT_PCT: subj_payout_pct(deal, clause); break;
  default:
    // The schedule codes share one handler, whose result becomes the clause's result; any other
    // code raises the error and still yields CMO_SUBJECT_PAY.
    if (clause->pr_subtype >= S_AMORT_SCHED && clause->pr_subtype <= S_FACTOR_SCHED)
      return subjto_sched(deal, rule, clause);
    cm_errdie(deal, 0, nullptr, CMO_MSG_ILLEGAL_SUBJECT, "", "");
    break;
  }
  return CMO_SUBJECT_PAY;
}

void trace_constrained(cmop deal, const prp *clause) {
  const cmo_rule_run &run = deal->items.rules.run;
  if (clause->pr_subtype == S_NON_MONTHLY) return;
  if (run.payout_pct_on)
    cm_rule_trace(deal, "       CONSTRAINED by the \"subject to\" to: $ %.2f (with %.2f PAYOUT_PCT)\n",
                  run.cmo_from_amt * run.payout_frac, run.payout_frac);
  else
    cm_rule_trace(deal, "       CONSTRAINED by the \"subject to\" to: $ %.2f\n", run.cmo_from_amt);
}

} // namespace

int32_t cmo_subject(cmop deal, const payrule *rule, bool strict) {
  cmo_rule_run &run = deal->items.rules.run;
  // With nothing available a strict rule goes on to its PAY part with no clause applied, so
  // neither the payout fraction nor the shares are set here. The test is made once: a total that a
  // clause brings to 0 does not stop the clauses after it.
  if (run.cmo_from_amt < kNothing && strict) return CMO_SUBJECT_PAY;
  bool displayed = false;
  int32_t result = CMO_SUBJECT_PAY;
  for (const prp *c = rule->pb_subject; c && result == CMO_SUBJECT_PAY; c = c->pr_next) {
    // ignore_sched passes over the schedule clauses only; ceilings, proportions and the rest still
    // apply.
    if (run.ignore_sched && c->pr_subtype <= S_FACTOR_SCHED) continue;
    const bool traced = cm_dbg_window_open(deal) != 0;
    if (traced) cm_trace_clause(deal, c, subject_list, displayed);
    result = apply(deal, rule, c, strict);
    if (traced && result == CMO_SUBJECT_PAY) trace_constrained(deal, c);
  }
  cm_trace_clauses_end(deal, displayed);
  return result;
}

// With a keyword, the limit is what may be paid before the blocks fall to a floor. For a current
// balance of 800 and an original of 1000, BALANCE 500 gives 800 - 500 = 300, and a FACTOR or PCT
// of 50 gives 800 - 50 * 1000 * 0.01 = 300. Without one, the value itself is the limit.
void subj_ceiling(cmop deal, const prp *clause) {
  prap *x = section(clause, 0);
  double limit = 0.0;
  const int32_t code = x ? x->pra_code : 0;
  if (code == kBalance || code == kFactor || code == kPct) {
    const double v = cm_rule_arg_value(deal, x->pra_next);
    double orig = 0.0;
    double cur = 0.0;
    agg_arg_blk_bal(deal, x->pra_next ? x->pra_next->pra_next : nullptr, &orig, &cur);
    limit = code == kBalance ? cur - v : cur - v * orig * 0.01;
  } else {
    limit = cm_rule_arg_value(deal, x);
  }
  // A floor already above the current balance gives a negative limit, which counts as 0 so that
  // the total cannot turn negative.
  total(deal) = std::min(total(deal), std::max(limit, 0.0));
}

// Scales the total by one block's original balance over that of a list: a block of 100 against a
// list of 400 turns 1000 into 250. With one section the list follows the block in it; with more,
// it is the second section.
void original_proportion(cmop deal, const prp *clause) {
  prap *first = section(clause, 0);
  const blkp b = pra_block(deal, first ? first->pra_code : 0);
  if (!b) return;
  prap *list = first->pra_next;
  if (clause->pr_nsegs != 1) {
    if (clause->pr_nsegs < 2) {
      cm_argsect_errdieno(deal, 1);
      return;
    }
    list = section(clause, 1);
  }
  double orig = 0.0;
  double cur = 0.0;
  agg_arg_blk_bal(deal, list, &orig, &cur);
  // Blocks whose original balances sum to 0 give no share: the total stays as it is.
  if (orig == 0.0) return;
  total(deal) *= b->blk_origbal / orig;
}

int32_t assign_proportion(cmop deal, const prp *clause, bool strict) {
  cmo_rule_fields &rf = deal->items.rules;
  if (rf.run.cmo_from_amt < kNothing && strict) return 1;
  const int32_t n = clause->pr_nsegs;
  cm_grow_segment_work_vectors(deal, n);
  // Vectors still too small after the growth call end the clause before the loop could write past
  // them.
  if (n > rf.seg_work_cap) return 1;
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    double value = 0.0;
    if (!proportion_value(deal, clause, section(clause, i), value)) return 1;
    rf.seg_work1[i] = value;
    sum += value;
  }
  if (sum < kNothing) {
    if (strict) return 1;
    // A divisor of 1 avoids dividing by zero when a rule that is not strict has values summing to
    // nothing.
    sum = 1.0;
  }
  const double t = rf.run.cmo_from_amt;
  for (int32_t i = 0; i < n; ++i) {
    // The ratio must be taken first, because the next statement overwrites the value in seg_work1
    // with the amount.
    rf.seg_work2[i] = rf.seg_work1[i] / sum;
    rf.seg_work1[i] = rf.seg_work1[i] * t / sum;
  }
  // Tells later schedule clauses that the vectors hold shares, and for how many sections.
  rf.run.proportion_count = n;
  return 0;
}

void subj_subaccount(cmop deal, const prp *clause) {
  const prap *a = section(clause, 0);
  const prap *last = nullptr;
  double v = 0.0;
  // A negative result leaves the total untouched; otherwise `v` acts as a ceiling.
  if (cmo_process_subaccount_praps(deal, a, last, v, 1) < 0) return;
  total(deal) = std::min(total(deal), v);
}

void subj_payout_pct(cmop deal, const prp *clause) {
  cmo_rule_run &run = deal->items.rules.run;
  // The argument is a percentage: 60 becomes 0.6, and values outside 0 to 100 are held at the
  // ends. The total is not scaled here.
  run.payout_frac = std::clamp(cm_rule_arg_value(deal, section(clause, 0)) * 0.01, 0.0, 1.0);
  run.payout_pct_on = 1;
}
