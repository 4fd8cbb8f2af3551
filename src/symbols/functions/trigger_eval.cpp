// Trigger evaluation (see trigger_eval.h).
#include "symbols/functions/trigger_eval.h"

#include <cmath>
#include <cstring>

#include "clock/deal_clock.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/triggers.h"
#include "deal/runstate/period_run_fields.h"
#include "expr/parseval.h"
#include "parser/front/expr_eval.h"
#include "parser/front/front_state.h"
#include "parser/records/trigger_record.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_TRIG_BAD_NUMBER[] = "bad 1st arg (%d) in %s function";
const char CMO_MSG_TRIG_NO_MISCVAL[] = "TRIGGER \"%s\" (MISCVAL %d) unexpected NULL trigmvp";
const char CMO_MSG_TRIG_BAD_EFFECTIVE[] =
    "TRIGGER \"%s\" EFFECTIVE_WHEN expr evaluates to bad result: %d";

namespace {

const char *const kItemNames[] = {
    "TRIGGERED", "TRIGVAL",  "TESTVAL",      "TARGETVAL",    "ORIG_TESTVAL", "ORIG_TARGETVAL",
    "HIDIFF",    "LODIFF",   "MISCVAL",      "ORIG_MISCVAL", "EFFECTIVE",    "DELAY_MONTH",
    "HIPASS",    "LOPASS",   "FAIL_PERIODS", "PASS_PERIODS"};
constexpr int32_t kNItems = 16;

const char kHipassInstead[] = "TRIGGER \"%s\" Use HIPASS instead of HIDIFF for triggers failing at closing";
const char kHidiffSides[] =
    "TRIGGER \"%s\" (HIDIFF) ORIG_TESTVAL(%f) should be higher than ORIG_TARGETVAL(%f)";
const char kLopassInstead[] = "TRIGGER \"%s\" Use LOPASS instead of LODIFF for triggers failing at closing";
const char kLodiffSides[] =
    "TRIGGER \"%s\" (LODIFF) ORIG_TESTVAL(%f) should be lower than ORIG_TARGETVAL(%f)";

constexpr double kUnset = CMO_TRIGGER_UNSET;
constexpr double kNotAvailable = 999999.0;
constexpr double kRelTiny = 1e-12;
constexpr size_t kDelayHistory = 1237;

cmo_trigger_run &state(cmop deal) { return cm_period_run(deal).triggers; }

// The run period counter, which the clock keeps in step with the period driver.
int32_t counter(cmop deal) { return deal->clock.run_per; }

// The history entry of the current run period, the vector grown to hold it.
double &history_entry(std::vector<double> &h, int32_t index) {
  // A negative index lands on entry 0. The reference returned is good only until the same vector
  // grows again, so callers use it at once.
  if (index < 0) index = 0;
  if (static_cast<size_t>(index) >= h.size()) h.resize(static_cast<size_t>(index) + 1, kUnset);
  return h[static_cast<size_t>(index)];
}

// Stores the value twice: in mv_value for MISCVAL reads, and in the history at run period plus
// CMO_MISCVAL_PRE_RUN, the offset that leaves room for entries before the run. A missing formula
// counts as 0.
void eval_miscval(cmop deal, cmo_trigger *t, cmo_miscval *m) {
  m->mv_value = m->mv_expr ? cm_eval_trig_expr(deal, t, m->mv_expr) : 0.0;
  history_entry(m->mv_history, counter(deal) + CMO_MISCVAL_PRE_RUN) = m->mv_value;
}

double value_of(cmop deal, cmo_trigger *t, char *expr) {
  return expr ? cm_eval_trig_expr(deal, t, expr) : 0.0;
}

// The period's values: all 0 when not effective, else the miscellaneous values in order, then
// the test, target and trigger values. Formulas are evaluated outside any pool.
void compute_values(cmop deal, cmo_trigger *t) {
  cmo_front_state &front = cm_front_state(deal);
  pool *const saved_pip = front.cur_pip;
  front.cur_pip = nullptr;
  if (t->trig_effective == CMO_TRIG_EFFECTIVE_NO) {
    for (cmo_miscval *m = t->trig_miscvals; m; m = m->mv_next) {
      m->mv_value = 0.0;
      // The unset mark makes over_periods pass this period without spending one of its n periods.
      // An empty history needs no mark, because reads past its end count as unset too.
      if (!m->mv_history.empty()) history_entry(m->mv_history, counter(deal) + CMO_MISCVAL_PRE_RUN) = kUnset;
    }
    t->trig_testval = t->trig_targetval = t->trig_trigval = 0.0;
  } else {
    // The order matters: each formula can read what was stored before it, so the trigger value
    // formula sees this period's miscellaneous, test and target values, while an earlier formula
    // reading a later one gets the old value.
    for (cmo_miscval *m = t->trig_miscvals; m; m = m->mv_next) eval_miscval(deal, t, m);
    t->trig_testval = value_of(deal, t, t->trig_testval_expr);
    t->trig_targetval = value_of(deal, t, t->trig_targetval_expr);
    t->trig_trigval = value_of(deal, t, t->trig_trigval_expr);
  }
  front.cur_pip = saved_pip;
}

// A value of exactly 0 fails only under trig_zero_fails; a negative value fails either way.
bool fails(const cmo_trigger &t, double v) { return t.trig_zero_fails ? v <= 0.0 : v < 0.0; }

// The trigger value TRIGGERED reads: DELAY_MONTH periods back (the start value before then).
double delayed_trigval(cmop deal, cmo_trigger *t) {
  const double v = t->trig_trigval;
  if (t->trig_delay_month <= 0) return v;
  std::vector<std::vector<double>> &all = state(deal).delay_history;
  const size_t k = static_cast<size_t>(t->trig_no < 0 ? 0 : t->trig_no);
  if (k >= all.size()) all.resize(k + 1);
  std::vector<double> &h = all[k];
  // The history is filled with zeros on first use, so a period in which nothing was recorded reads
  // as 0.0 within that length.
  if (h.empty()) h.assign(kDelayHistory, 0.0);
  const int32_t n = counter(deal);
  history_entry(h, n) = v;
  // With a delay of 3, run period 5 reads entry 2, while run period 3 gives 0 and so falls back to
  // the start value.
  const int32_t back = n - t->trig_delay_month;
  return back < 1 ? t->trig_start_trigval : history_entry(h, back);
}

double triggered(cmop deal, cmo_trigger *t) {
  // Runs before the effective state is looked at because it also records this period's value,
  // which a later period may read through the delay even if the trigger is not effective now.
  const double v = delayed_trigval(deal, t);
  if (t->trig_effective == CMO_TRIG_EFFECTIVE_ALWAYSFAIL) return 1.0;
  if (t->trig_effective == CMO_TRIG_EFFECTIVE_YES) return fails(*t, v) ? 1.0 : 0.0;
  return 0.0;
}

// A difference taken as 0 when it is negligible beside the first value.
double diff(double a, double b) {
  const double d = a - b;
  // The tolerance scales with the first value only: with a = 100, a gap under 1e-10 becomes 0.
  // With a = 0 nothing is rounded away.
  return std::fabs(d) < std::fabs(a) * kRelTiny ? 0.0 : d;
}

bool errors_muted(cmop deal) { return !cm_errchk_applies(deal, CMO_ERRCHK_FATAL); }

// d / D when D lies on the trigger's side of 0 (above for HIDIFF, below for LODIFF); else the
// refusal: a trigger failing at closing is told to use the PASS form instead.
double diff_ratio(cmop deal, const cmo_trigger &t, double D, bool above, const char *instead,
                  const char *sides) {
  // For HIDIFF with original values 120 and 100, D is 20; a current test of 110 against 100 gives
  // 10 / 20 = 0.5. The ratio starts at 1 and reaches 0 when the test meets the target. D = 0 is
  // refused on both sides, so there is no division by zero.
  if (above ? D > 0.0 : D < 0.0) return diff(t.trig_testval, t.trig_targetval) / D;
  if (!errors_muted(deal)) {
    if (t.trig_orig_trigval == -1.0)
      cm_errdief(deal, CMO_ERRCHK_FATAL, instead, t.trig_name);
    else
      cm_errdief(deal, CMO_ERRCHK_FATAL, sides, t.trig_name, t.trig_orig_testval,
                 t.trig_orig_targetval);
  }
  return 0.0;
}

double hidiff(cmop deal, const cmo_trigger &t) {
  const double D = diff(t.trig_orig_testval, t.trig_orig_targetval);
  return diff_ratio(deal, t, D, true, kHipassInstead, kHidiffSides);
}

double lodiff(cmop deal, const cmo_trigger &t) {
  // LODIFF needs a negative D: original values 3 and 5 give -2, and a current test of 4 against 5
  // then gives -1 / -2 = 0.5.
  const double D = t.trig_orig_testval == 0.0 ? -t.trig_orig_targetval
                                              : diff(t.trig_orig_testval, t.trig_orig_targetval);
  return diff_ratio(deal, t, D, false, kLopassInstead, kLodiffSides);
}

double sign_of(double d) { return d > 0.0 ? 1.0 : d < 0.0 ? -1.0 : 0.0; }

cmo_miscval *miscval_no(cmop deal, cmo_trigger *t, int32_t no) {
  for (cmo_miscval *m = t->trig_miscvals; m; m = m->mv_next)
    if (m->mv_no == no) return m;
  if (cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) {
    cmo_error_checking_scope nested(deal);
    cm_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_TRIG_NO_MISCVAL, t->trig_name, no);
  }
  return nullptr;
}

bool may_recalc(cmop deal) { return !state(deal).trig_no_recalc; }

// FAIL_PERIODS (fail_first) and PASS_PERIODS over the last n counted periods of RAW_TRIGVAL.
double over_periods(cmop deal, cmo_trigger *t, int32_t n, bool fail_periods) {
  // The head of the miscellaneous list is taken as the raw trigger value, without a check of its
  // name or number, so the list order must keep it first.
  cmo_miscval *raw = t->trig_miscvals;
  if (!raw) return fail_periods ? -1.0 : 1.0;
  // Brings the current period's history entry up to date before the walk back starts from it.
  if (may_recalc(deal) && t->trig_effective != CMO_TRIG_EFFECTIVE_NO) eval_miscval(deal, t, raw);
  double result = fail_periods ? -1.0 : 1.0;
  // Walks back from the current period until n periods are counted or the history begins. With n =
  // 3 and entries, newest first, of -2, unset, 999999, -1, the unset one is skipped, the other
  // three are counted, and FAIL_PERIODS gives -1 because no counted value passed.
  for (int32_t k = 0; n >= 1; ++k) {
    const int32_t at = counter(deal) - k + CMO_MISCVAL_PRE_RUN;
    if (at < 0) break;
    const double e = static_cast<size_t>(at) < raw->mv_history.size()
                         ? raw->mv_history[static_cast<size_t>(at)] : kUnset;
    if (e == kUnset) continue;
    --n;
    // An unavailable value uses up one of the n periods but decides nothing.
    if (e == kNotAvailable) continue;
    const bool failed = fails(*t, e);
    // One contrary period settles the answer: a pass makes FAIL_PERIODS 1, a failure makes
    // PASS_PERIODS -1. Otherwise the starting result stands, also when n is below 1.
    if (fail_periods && !failed) return 1.0;
    if (!fail_periods && failed) return -1.0;
  }
  return result;
}

// EFFECTIVE of a named run period: the EFFECTIVE_WHEN value as at that period.
double effective_at(cmop deal, cmo_trigger *t, int32_t period) {
  if (!t->trig_effective_when_expr) return t->trig_effective;
  const cm_restore_on_exit<int32_t> no(state(deal).cur_trigno, t->trig_no);
  // While the formula runs, a read of this trigger's own state sees yes; the stored state returns
  // afterwards, so asking about another period leaves the current one unchanged.
  const cm_restore_on_exit<int32_t> effective(t->trig_effective, CMO_TRIG_EFFECTIVE_YES);
  // Run period 1 is the deal period startper: with startper 25, run period 3 is evaluated at 27.
  const int32_t at = period + deal->clock.startper - 1;
  return static_cast<int32_t>(cm_force_curper_eval_expr(deal, at, t->trig_effective_when_expr));
}

double answer(cmop deal, cmo_trigger *t, int32_t item, int32_t a3, int32_t recalc,
              int32_t period) {
  switch (item) {
  case CMO_TRIG_TRIGGERED: return triggered(deal, t);
  case CMO_TRIG_TRIGVAL: return t->trig_trigval;
  case CMO_TRIG_TESTVAL: return t->trig_testval;
  case CMO_TRIG_TARGETVAL: return t->trig_targetval;
  case CMO_TRIG_ORIG_TESTVAL: return t->trig_orig_testval;
  case CMO_TRIG_ORIG_TARGETVAL: return t->trig_orig_targetval;
  case CMO_TRIG_DELAY_MONTH: return t->trig_delay_month;
  case CMO_TRIG_HIDIFF: return hidiff(deal, *t);
  case CMO_TRIG_LODIFF: return lodiff(deal, *t);
  case CMO_TRIG_HIPASS: return sign_of(diff(t->trig_testval, t->trig_targetval));
  case CMO_TRIG_LOPASS: return -sign_of(diff(t->trig_testval, t->trig_targetval));
  case CMO_TRIG_MISCVAL:
  case CMO_TRIG_ORIG_MISCVAL: {
    cmo_miscval *m = miscval_no(deal, t, a3);
    if (!m) return 0.0;
    if (item == CMO_TRIG_ORIG_MISCVAL) return m->mv_orig;
    // An ineffective trigger keeps the 0 that compute_values gave the miscellaneous value, even
    // when a recalculation is asked for.
    if (recalc && may_recalc(deal) && t->trig_effective != CMO_TRIG_EFFECTIVE_NO)
      eval_miscval(deal, t, m);
    return m->mv_value;
  }
  case CMO_TRIG_EFFECTIVE:
    if (period >= 0) return effective_at(deal, t, period);
    if (recalc && may_recalc(deal)) {
      // Reset first so that an EFFECTIVE_WHEN formula reading this trigger's state does not see
      // the previous answer.
      t->trig_effective = CMO_TRIG_EFFECTIVE_YES;
      cm_eval_trig_effective_flag(deal, t);
    }
    return t->trig_effective;
  case CMO_TRIG_FAIL_PERIODS: return over_periods(deal, t, a3, true);
  case CMO_TRIG_PASS_PERIODS: return over_periods(deal, t, a3, false);
  default: return 0.0;
  }
}

} // namespace

double cm_eval_trig_expr(cmop deal, cmo_trigger *t, exprp expr) {
  // cur_trigno names the trigger whose formula is running, which is how a negative trigger number
  // inside it finds its trigger. The earlier number comes back afterwards, so formulas of
  // different triggers can nest.
  const cm_restore_on_exit<int32_t> no(state(deal).cur_trigno, t->trig_no);
  return cm_eval_expr(deal, expr);
}

void cm_eval_trig_effective_flag(cmop deal, cmo_trigger *t) {
  // A sticky failure overrides both the payment-period rule and EFFECTIVE_WHEN, neither of which
  // is then evaluated.
  if (t->trig_sticky_fail == 1 && deal->items.sticky_fail_expr &&
      static_cast<int32_t>(cm_eval_trig_expr(deal, t, deal->items.sticky_fail_expr)) ==
          CMO_TRIG_EFFECTIVE_ALWAYSFAIL) {
    t->trig_effective = CMO_TRIG_EFFECTIVE_ALWAYSFAIL;
    return;
  }
  const bool payrule_per = cm_is_payrule_per(deal, deal->curper, nullptr) != 0;
  // Without a formula the trigger is effective in payment-rule periods, or in every period when it
  // carries the mark.
  if (!t->trig_effective_when_expr) {
    const bool all_months = t->trig_effective_mark != nullptr;
    t->trig_effective = payrule_per || all_months ? CMO_TRIG_EFFECTIVE_YES : CMO_TRIG_EFFECTIVE_NO;
    return;
  }
  int32_t e = static_cast<int32_t>(cm_eval_trig_expr(deal, t, t->trig_effective_when_expr));
  if (e < CMO_TRIG_EFFECTIVE_ALWAYSFAIL || e > CMO_TRIG_EFFECTIVE_YES) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_TRIG_BAD_EFFECTIVE, t->trig_name, e);
    // A bad result is reported and then treated as yes, so the test below can still turn it into
    // no.
    e = CMO_TRIG_EFFECTIVE_YES;
  }
  // Only a yes is narrowed: outside a payment-rule period it becomes no unless the trigger or its
  // formula carries the all-months mark. An always-fail result stays as it is in any period.
  if (e == CMO_TRIG_EFFECTIVE_YES && !payrule_per &&
      !t->trig_effective_mark &&
      parseval_qword2int_extended(t->trig_effective_when_expr, CMO_TRIG_ALL_MONTHS_MARK, 0, 0) < 0)
    e = CMO_TRIG_EFFECTIVE_NO;
  t->trig_effective = e;
}

double cm_eval_fcn_trigger(cmop deal, int32_t trigno, int32_t item, int32_t a3, int32_t recalc,
                           int32_t period) {
  cmo_trigger_run &s = state(deal);
  if (trigno < 0) trigno = s.cur_trigno;
  // A named period goes through the variant that sets trig_no_recalc; that calls back here with
  // the flag on, so this branch is not taken twice and the stored values stay as they are.
  if (period >= 0 && !s.trig_no_recalc)
    return cm_eval_fcn_trigger_no_recalc_trigdata(deal, trigno, item, a3, recalc, period);
  cmo_trigger *t = cm_trigno_p(deal, trigno);
  if (!t) {
    const char *name = item >= 0 && item < kNItems ? kItemNames[item] : "TRIGGER";
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TRIG_BAD_NUMBER, trigno, name);
    return 0.0;
  }
  if (t->trig_last_per != deal->curper && !s.trig_no_recalc) {
    // Marked as done before anything is evaluated, so a formula that reads its own trigger finds
    // the period current and gets the stored values instead of starting the evaluation again
    // without end.
    t->trig_last_per = deal->curper;
    cm_eval_trig_effective_flag(deal, t);
    compute_values(deal, t);
    // Everything has just been computed, so a requested recalculation would only repeat it.
    recalc = 0;
  }
  // This recalculation renews the values but not the effective state, which has its own path under
  // EFFECTIVE.
  if (item <= CMO_TRIG_TARGETVAL && recalc && !s.trig_no_recalc) compute_values(deal, t);
  return answer(deal, t, item, a3, recalc, period);
}

double cm_eval_fcn_trigger_no_recalc_trigdata(cmop deal, int32_t trigno, int32_t item, int32_t a3,
                                              int32_t recalc, int32_t period) {
  const cm_restore_on_exit<uint8_t> no_recalc(state(deal).trig_no_recalc, 1);
  return cm_eval_fcn_trigger(deal, trigno, item, a3, recalc, period);
}

void cm_seed_triggers_for_run(cmop deal) {
  for (cmo_trigger *t = deal->items.triggers; t; t = t->trig_next) {
    // Counts the seeded period as evaluated, so reads of this trigger in it return the start
    // values instead of computing new ones.
    t->trig_last_per = deal->curper;
    t->trig_testval = t->trig_start_testval;
    t->trig_targetval = t->trig_start_targetval;
    t->trig_trigval = t->trig_start_trigval;
    t->trig_effective = CMO_TRIG_EFFECTIVE_YES;
    for (cmo_miscval *m = t->trig_miscvals; m; m = m->mv_next) {
      // An unset start value is computed once and kept in mv_start, so seeding again reuses it.
      if (m->mv_start == kUnset && m->mv_expr) m->mv_start = cm_eval_trig_expr(deal, t, m->mv_expr);
      m->mv_value = m->mv_start;
      history_entry(m->mv_history, CMO_MISCVAL_PRE_RUN) = m->mv_start;
    }
    // Comes after the values are seeded because the effective formula may read them.
    cm_eval_trig_effective_flag(deal, t);
  }
  // Drops the delayed trigger values of an earlier run, which would otherwise be read as this
  // run's.
  state(deal).delay_history.clear();
}

void cm_eval_triggers_left(cmop deal) {
  for (cmo_trigger *t = deal->items.triggers; t; t = t->trig_next)
    if (t->trig_last_per != deal->curper) cm_eval_fcn_trigger(deal, t->trig_no, 0, 0, 0, -1);
}
