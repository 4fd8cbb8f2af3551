// The shifting-interest fraction of a collateral group (see shiftint_fraction.h).
#include "symbols/collateral/shiftint_fraction.h"

#include <string_view>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/host_override.h"
#include "deal/items/lookups.h"
#include "deal/runstate/schedule_values.h"
#include "parser/front/expr_eval.h"
#include "symbols/collateral/shiftint_reduction.h"
#include "util/calendar.h"

const char CMO_MSG_SHIFT_NOT_FOUND[] =
    "For deal %s group #%d (\"%s\")  \"SHIFT%%\" schedule is not found";
const char CMO_MSG_SHIFT_BAD_TESTWHEN[] = "CM_SHIFTINT_FRAC: bad testwhen, %d";
const char CMO_MSG_SHIFT_BAD_FAILVAL[] = "CM_SHIFTINT_FRAC: bad failval, %d";

namespace {

// A REDUCE_WHEN formula passes above this value.
constexpr double kTestPasses = 1e-5;
// The fraction of a group that has no SHIFT% schedule anywhere: its seniors take everything.
constexpr double kWholeFraction = 1.0;

// Each evaluation writes a trace line while the payment-rule debugger traces; the debugger's
// output is not joined here yet, so a traced deal stops rather than run untraced.
void trace(cmop deal) {
  const cmo_dbginfo *d = deal->cmo_dbginfop.get();
  if (deal->hdr.predefined.dbg_on && !(d && d->dbg_suppressed))
    cm_not_supported(deal, "The deal debugger trace of", "SHIFT%");
}

// 1 when the date is one of the schedule's step dates: the current date, or with `previous`
// the previous payment date (the current date moved back by the deal's payment frequency).
bool at_a_shiftint_reduction_date(cmop deal, const cmo_sched *s, bool previous) {
  const int32_t d = previous ? addmo_yyyymmdd(deal->curdate, -deal->clock.clock_months)
                             : deal->curdate;
  for (int32_t date : s->s_dates)
    if (date == d) return true;
  return false;
}

// The number of schedule steps strictly before the current date.
int32_t steps_before(cmop deal, const cmo_sched *s) {
  int32_t n = 0;
  while (n < static_cast<int32_t>(s->s_dates.size()) && s->s_dates[n] < deal->curdate) ++n;
  return n;
}

// 1 plus the number of steps strictly before the current date: 1 on or before the first step.
int32_t which_shiftint_reduction_range(cmop deal, const cmo_sched *s) {
  return 1 + steps_before(deal, s);
}

// The value of the last step strictly before the current date; 1.0 before the first.
double prior_shiftint_val(cmop deal, const cmo_sched *s) {
  const int32_t n = steps_before(deal, s);
  return n > 0 && static_cast<size_t>(n) <= s->s_values.size() ? s->s_values[n - 1]
                                                                : kWholeFraction;
}

// The REDUCE_WHEN test of the group: passed, the step-down takes effect; failed, the fail
// value says what the fraction becomes. In the run's first period a host that supplies that
// period itself fails the test without its formula.
bool shiftint_reduction_test(cmop deal, group *g, schedp s) {
  cmo_shiftint_state &st = g->shiftint;
  const cmo_group_sections &sect = g->sect;
  const bool host_first = deal->curper == deal->clock.startper && deal->host_override &&
                          deal->host_override->first_period;
  const bool passed =
      !host_first && cm_eval_expr(deal, reinterpret_cast<exprp>(sect.grp_reduce_when_expr)) >
                         kTestPasses;
  if (passed) {
    st.frac = cm_schedule_val(deal, s, deal->curdate, 1);
  } else {
    switch (sect.grp_reduce_when_failval) {
    case CMO_FAILVAL_PRIOREND: st.frac = st.prior_end; break;
    case CMO_FAILVAL_SCHEDULE: st.frac = prior_shiftint_val(deal, s); break;
    case CMO_FAILVAL_NOCHANGE: break;
    case CMO_FAILVAL_100PCT: st.frac = kWholeFraction; break;
    default:
      cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SHIFT_BAD_FAILVAL,
                        sect.grp_reduce_when_failval);
      break;
    }
  }
  st.last_test = passed ? CMO_SHIFT_TEST_PASSED : CMO_SHIFT_TEST_FAILED;
  return passed;
}

// The test by the group's test mode. SCHEDULE tests at the first payment after each step,
// SLIPPERY every period; the sticky modes test until a failure (STICKY_FAIL) or a pass
// (STICKY_PASS) sticks the fraction to the next step.
void test_by_mode(cmop deal, group *g, schedp s) {
  cmo_shiftint_state &st = g->shiftint;
  const uint8_t mode = g->sect.grp_reduce_when_kind;
  switch (mode) {
  case CMO_REDUCE_SCHEDULE:
    if (!at_a_shiftint_reduction_date(deal, s, true)) return;
    shiftint_reduction_test(deal, g, s);
    trace(deal);
    return;
  case CMO_REDUCE_SLIPPERY:
    shiftint_reduction_test(deal, g, s);
    trace(deal);
    return;
  case CMO_REDUCE_STICKY_FAIL:
  case CMO_REDUCE_STICKY_PASS: {
    if (st.stuck) return;
    const bool passed = shiftint_reduction_test(deal, g, s);
    if (passed == (mode == CMO_REDUCE_STICKY_PASS)) st.stuck = 1;
    trace(deal);
    return;
  }
  default: cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SHIFT_BAD_TESTWHEN, mode); return;
  }
}

// The group's fraction for this pass, computed on the first read.
double pass_fraction(cmop deal, group *g) {
  cmo_shiftint_state &st = g->shiftint;
  if (st.computed) return st.frac;
  const schedp s = cmsymbl_get_shiftint_schedule(deal, g);
  if (!s) return 0.0;
  st.last_test = CMO_SHIFT_NOT_TESTED;
  st.computed = 1;
  if (!g->sect.grp_reduce_when_expr || which_shiftint_reduction_range(deal, s) == 1) {
    st.frac = cm_schedule_val(deal, s, deal->curdate, 1);
    return st.frac;
  }
  // The first payment after a step starts the sticky modes afresh.
  if (at_a_shiftint_reduction_date(deal, s, true)) st.stuck = 0;
  test_by_mode(deal, g, s);
  if (at_a_shiftint_reduction_date(deal, s, false)) st.prior_end = st.frac;
  return st.frac;
}

group *group_or_error(cmop deal, int32_t groupno) {
  group *g = cm_group_at(deal, groupno);
  if (!g) cm_group_errdieno(deal, groupno);
  return g;
}

// The value the run starts from without a given initial state: the deal's first schedule at
// the current date when it is the SHIFT% schedule, else the whole fraction.
double run_start_fraction(cmop deal) {
  const schedp first = deal->items.n_schedules > 0 ? cm_shiftint_schedule_no(deal, 1) : nullptr;
  if (first && std::string_view(cm_longname(&first->s_name)) == "SHIFT%")
    return cm_schedule_val(deal, first, deal->curdate, 1);
  return kWholeFraction;
}

} // namespace

double cm_shiftint_frac(cmop deal, int32_t groupno) {
  group *g = group_or_error(deal, groupno);
  if (!g) return 0.0;
  cmo_shiftint_state &st = g->shiftint;
  if (!st.user_stepdown.empty()) {
    const int32_t p = deal->curper;
    const bool covered = p >= 0 && p <= st.user_stepdown_last &&
                         static_cast<size_t>(p) < st.user_stepdown.size();
    st.frac = covered ? st.user_stepdown[static_cast<size_t>(p)] / 100.0 : 0.0;
    trace(deal);
    return st.frac;
  }
  return pass_fraction(deal, g);
}

double cm_eval_shiftint_frac(cmop deal, int32_t groupno) {
  if (!cm_has_shiftint_sched(deal, groupno, 1)) {
    if (group *g = group_or_error(deal, groupno)) g->shiftint.frac = kWholeFraction;
    return 0.0;
  }
  return cm_shiftint_frac(deal, groupno);
}

int cm_has_shiftint_sched(cmop deal, int32_t groupno, int also_group0) {
  const group *g = cm_group_at(deal, groupno);
  if (g && g->shiftint_sched > 0) return 1;
  if (also_group0 && groupno != 0) return cm_has_shiftint_sched(deal, 0, 0);
  return 0;
}

schedp cmsymbl_get_shiftint_schedule(cmop deal, const group *g) {
  int32_t n = g->shiftint_sched;
  if (n == 0) {
    const group *g0 = cm_group_at(deal, 0);
    n = g0 ? g0->shiftint_sched : 0;
  }
  if (n < 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SHIFT_NOT_FOUND, deal->deal_name.c_str(), g->gp_no,
               cm_longname(&g->gp_name));
    return nullptr;
  }
  return cm_shiftint_schedule_no(deal, n);
}

void cm_shiftint_run_start(cmop deal) {
  if (!deal->v_groups) return;
  for (int32_t i = 0; i <= deal->max_groupno; ++i) {
    group *g = deal->v_groups[i];
    if (!g) continue;
    cmo_shiftint_state &st = g->shiftint;
    st.last_test = CMO_SHIFT_NOT_TESTED;
    st.computed = 0;
    if (st.init_frac >= 0.0) {
      st.frac = st.init_frac;
      st.prior_end = st.init_prior_end;
      st.stuck = st.init_stuck;
    } else {
      st.frac = st.prior_end = run_start_fraction(deal);
      st.stuck = 0;
    }
  }
}

void cm_shiftint_new_pass(cmop deal) {
  if (!deal->v_groups) return;
  for (int32_t i = 0; i <= deal->max_groupno; ++i)
    if (group *g = deal->v_groups[i]) g->shiftint.computed = 0;
}
