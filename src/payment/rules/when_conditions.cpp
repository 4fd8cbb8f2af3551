// WHEN conditions of payment rules (see when_conditions.h).
#include "payment/rules/when_conditions.h"

#include <cmath>

#include "clock/index_setup.h"
#include "collateral/groups/coll_queries.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/items/group_balances.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/schedule_met.h"
#include "deal/record/index_registry.h"
#include "parser/rules/rule_arg_read.h"
#include "parser/rules/rule_arg_values.h"
#include "parser/rules/rule_records.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/rule_trace.h"

const char CMO_MSG_ILLEGAL_WHEN[] = "Illegal CMO_WHEN";
const char CMO_MSG_BAD_DATE_BOOLEAN[] = "Bad DATE boolean";
const char CMO_MSG_BAD_JUMP_SCHED[] = "Bad JUMP sched type";
const char CMO_MSG_BAD_JUMP_COMPARE[] = "Bad JUMP comparator";
const char CMO_MSG_BAD_INDEX_COMPARE[] = "Bad INDEX comparator";

namespace {

// Codes of when_list.
enum : int32_t {
  W_IS_THERE = 0,
  W_JUMP_LT = 1,
  W_JUMP_GE = 4,
  W_IS_AFTER = 5,
  W_IS_BEFORE = 6,
  W_JUMP_TRIGGERED = 7,
  W_NOT_THERE = 8,
  W_IS_MONTH = 9,
  W_ON_OR_AFTER = 10,
  W_ON_OR_BEFORE = 11,
  W_IS_TRUE = 12,
  W_JUMP = 13,
  W_INDEX = 14,
  W_DATE = 15,
};

// DATE comparators beyond the four of JUMP: equal, not equal.
enum : int32_t { CMP_EQ = 4, CMP_NE = 5 };

// JUMP schedule contexts.
enum : int32_t { JUMP_BALANCE = 9100, JUMP_FACTOR = 9101, JUMP_REDUCE_FACTOR = 9102, JUMP_PRINCIPAL = 9103 };

constexpr double kPaidDownBalance = 0.0005; // a block below it has no balance
constexpr double kTrueAbove = 1e-5;         // an IS_TRUE expression above it holds
constexpr double kNoScheduleValue = 9999999.0; // a JUMP schedule before its first row
constexpr int32_t kNoDate = 99999999;       // CROSSOVER before the crossover
constexpr int32_t kPrior = PRA_CODE_ARGKEY_FIRST + ARGKEY_PRIOR;
constexpr int32_t kPrincpmt = PRA_CODE_ARGKEY_FIRST + ARGKEY_PRINCPMT;
constexpr int32_t kCrossover = PRA_CODE_ARGKEY_FIRST + ARGKEY_CROSSOVER;
constexpr const char *kIndexSubname = "IAC";

const char *truth(int32_t r) { return r ? "TRUE" : "FALSE"; }

// Argument i (from 0) of the clause's first segment, or NULL.
const prap *arg(const prp *clause, int i) {
  const prap *a = cm_clause_section(clause, 0);
  while (a && i-- > 0) a = a->pra_next;
  return a;
}

// The integer or date an argument carries.
int32_t intval(const prap *a) {
  if (!a) return 0;
  if (a->pra_code == PRA_CODE_DATE) return a->pra_date;
  if (a->pra_code == PRA_CODE_AMOUNT) return static_cast<int32_t>(a->pra_amount);
  return a->pra_code;
}

// The schedule of the number, or NULL when the number is bad and the report came back.
schedp schedule_of(cmop deal, int32_t number) {
  if (number < 1 || number > deal->items.n_schedules) {
    cm_sched_errdieno(deal, number);
    return nullptr;
  }
  return cmo_schedno_p(deal, number);
}

// A date comparison with the DATE comparators 0..5; -1 for another comparator.
int32_t date_compare(int32_t comparator, int32_t date, int32_t d) {
  switch (comparator) {
  case CMO_CMP_LT: return date < d;
  case CMO_CMP_LE: return date <= d;
  case CMO_CMP_GT: return date > d;
  case CMO_CMP_GE: return date >= d;
  case CMP_EQ: return date == d;
  case CMP_NE: return date != d;
  default: return -1;
  }
}

// The date a date argument stands for: a block's first principal payment after PRINCPMT, the
// crossover date after CROSSOVER, else the date written. `ok` is cleared by a bad block.
int32_t date_of(cmop deal, const prap *a, bool &ok) {
  if (a && a->pra_code == kPrincpmt) {
    const blkp b = pra_block(deal, intval(a->pra_next));
    ok = b != nullptr;
    return b ? b->blk_princpmt_date : 0;
  }
  if (a && a->pra_code == kCrossover) {
    const int32_t crossover = deal->items.rules.run.crossover_date;
    return crossover > 0 ? crossover : kNoDate;
  }
  return intval(a);
}

// Group 0's collateral figures that a JUMP schedule compares with: (actual, scheduled) for the
// schedule value v; false when group 0 is missing or the context is no JUMP context.
bool jump_amounts(cmop deal, const prap *sched_arg, int32_t context, double v, double &actual,
                  double &scheduled) {
  const group *g0 = cm_resolve_groupno(deal, 0);
  if (!g0) return false;
  const mb &b = g0->run.gp_mb;
  const int32_t per = deal->clock.collatper;
  auto cell = [&](const double *vec) { return vec ? cm_coll_vectval(deal, vec, per, 0) : 0.0; };
  switch (context) {
  case JUMP_BALANCE:
    actual = cell(b.mb_vbalance);
    scheduled = v;
    return true;
  case JUMP_FACTOR:
    actual = cell(b.mb_vbalance);
    scheduled = (b.mb_vbalance ? b.mb_vbalance[0] : 0.0) * v * 0.01;
    return true;
  case JUMP_REDUCE_FACTOR:
    actual = cell(b.mb_vprincipal);
    scheduled = cm_coll_orig_bal(deal, 0) * v * 0.01;
    return true;
  case JUMP_PRINCIPAL:
    actual = cell(b.mb_vprincipal);
    scheduled = v;
    return true;
  default:
    cm_prap_errdie(deal, sched_arg, CMO_MSG_BAD_JUMP_SCHED);
    return false;
  }
}

int32_t is_true(cmop deal, const prp *clause) {
  const prap *a = arg(clause, 0);
  return a && cm_arg_dblval(deal, a) > kTrueAbove ? 1 : 0;
}

// The test of the clause's keyword.
int32_t when_test(cmop deal, const prp *clause) {
  const int32_t code = clause->pr_subtype;
  if ((code >= W_JUMP_LT && code <= W_JUMP_GE) || code == W_JUMP) return cmo_when_jump(deal, clause);
  switch (code) {
  case W_IS_THERE: return cmo_is_there(deal, clause);
  case W_NOT_THERE: return cmo_is_there(deal, clause) ? 0 : 1;
  case W_IS_AFTER:
  case W_IS_BEFORE:
  case W_ON_OR_AFTER:
  case W_ON_OR_BEFORE:
  case W_DATE: return cmo_date(deal, clause);
  case W_JUMP_TRIGGERED: return cmo_jump_triggered(deal, clause);
  case W_IS_MONTH: return cmo_is_month(deal, clause);
  case W_IS_TRUE: return is_true(deal, clause);
  case W_INDEX: return cmo_index(deal, clause);
  default:
    cm_errdie(deal, 0, nullptr, CMO_MSG_ILLEGAL_WHEN, "", "");
    return 0;
  }
}

// The decision one clause's result r makes: 1 or 0, or -1 to go on to the next clause. A clause
// with NOT holds when r is 0; an OR clause that holds decides 1, an AND clause that fails 0, and a
// NOT clause whose test held fails the WHEN whatever joins it.
int32_t decide(const prp *clause, int32_t r) {
  const bool or_next = clause->pr_or_next != 0;
  if (clause->pr_kind != CMO_PRK_NOT) {
    if (or_next && r) return 1;
    if (!or_next && !r) return 0;
    return -1;
  }
  if (or_next && !r) return 1;
  if (r) return 0;
  return -1;
}

} // namespace

int32_t cm_jump_compare(int32_t comparator, double actual, double scheduled) {
  switch (comparator) {
  case CMO_CMP_LT: return actual < scheduled * 0.999999;
  case CMO_CMP_LE: return actual < scheduled * 1.000001;
  case CMO_CMP_GT: return actual > scheduled * 1.000001;
  case CMO_CMP_GE: return actual > scheduled * 0.999999;
  default: return -1;
  }
}

int32_t cmo_when(cmop deal, const prp *first) {
  bool displayed = false;
  int32_t decision = -1;
  for (const prp *c = first; c && decision < 0; c = c->pr_next) {
    const bool traced = cm_dbg_window_open(deal) != 0;
    if (traced) cm_trace_clause(deal, c, when_list, displayed);
    const int32_t r = when_test(deal, c);
    if (traced && c->pr_kind != CMO_PRK_NOT) cm_rule_trace(deal, "    The WHEN rule is %s\n", truth(r));
    if (traced && c->pr_kind == CMO_PRK_NOT) cm_rule_trace(deal, "    The test is %s\n", truth(!r));
    decision = decide(c, r);
  }
  cm_trace_clauses_end(deal, displayed);
  return decision < 0 ? 1 : decision;
}

int32_t cmo_is_there(cmop deal, const prp *clause) {
  for (const prap *a = arg(clause, 0); a; a = a->pra_next) {
    const blkp b = pra_block(deal, a->pra_code);
    if (!b) return 0;
    if (b->blk_curbal >= kPaidDownBalance || std::isnan(b->blk_curbal)) return 1;
  }
  return 0;
}

int32_t cmo_is_month(cmop deal, const prp *clause) {
  const int32_t month = (deal->curdate / 100) % 100;
  for (const prap *a = arg(clause, 0); a; a = a->pra_next)
    if (a->pra_code == month) return 1;
  return 0;
}

int32_t cmo_date(cmop deal, const prp *clause) {
  int32_t comparator = CMO_CMP_GE;
  const prap *date_arg = arg(clause, 0);
  switch (clause->pr_subtype) {
  case W_IS_BEFORE: comparator = CMO_CMP_LT; break;
  case W_ON_OR_BEFORE: comparator = CMO_CMP_LE; break;
  case W_DATE:
    comparator = intval(arg(clause, 0));
    date_arg = arg(clause, 1);
    break;
  default: break; // IS_AFTER and ON_OR_AFTER hold on the date itself
  }
  bool ok = true;
  const int32_t d = date_of(deal, date_arg, ok);
  if (!ok) return 0;
  const int32_t r = date_compare(comparator, deal->curdate, d);
  if (r >= 0) return r;
  cm_prap_errdie(deal, arg(clause, 0), CMO_MSG_BAD_DATE_BOOLEAN);
  return 0;
}

int32_t cmo_when_jump(cmop deal, const prp *clause) {
  const bool explicit_cmp = clause->pr_subtype == W_JUMP;
  const int32_t comparator = explicit_cmp ? intval(arg(clause, 0)) : clause->pr_subtype - 1;
  const prap *sched_arg = arg(clause, explicit_cmp ? 1 : 0);
  const schedp s = schedule_of(deal, sched_arg ? sched_arg->pra_code : 0);
  if (!s) return 0;
  const prap *kind_arg = sched_arg->pra_next;
  const bool sticky = kind_arg && kind_arg->pra_code != PRA_CODE_SLIPPERY;
  const bool traced = cm_dbg_window_open(deal) != 0;
  if (sticky && s->sch_triggered) {
    if (traced) cm_rule_trace(deal, "j  j  Sticky-type Jump was already triggered.\n");
    return 1;
  }
  const double v = cm_schedule_val(deal, s, deal->curdate, 1);
  double actual = 0.0;
  double scheduled = kNoScheduleValue;
  int32_t r = 0;
  if (v != kNoScheduleValue) {
    if (!jump_amounts(deal, sched_arg, s->s_kind, v, actual, scheduled)) return 0;
    r = cm_jump_compare(comparator, actual, scheduled);
    if (r < 0) {
      cm_prap_errdie(deal, sched_arg, CMO_MSG_BAD_JUMP_COMPARE);
      return 0;
    }
  }
  if (traced)
    cm_rule_trace(deal, "\nj  j  %ld Actual amt = $ %.0f, scheduled amt = $ %.0f\n       %s%s\n",
          static_cast<long>(deal->curdate), actual, scheduled,
          r ? "JUMP is triggered" : "JUMP isn't triggered",
          r && sticky && !s->sch_triggered ? ", FROM NOW ON !!" : ".");
  if (!r) return 0;
  s->sch_triggered = 1;
  // The kind of the test that triggered: the reset before the next default section clears
  // only what a SLIPPERY test triggered.
  s->sch_trigger_kind = sticky ? PRA_CODE_STICKY : PRA_CODE_SLIPPERY;
  if (!sticky) deal->items.rules.run.jump_fired = 1;
  return 1;
}

int32_t cmo_jump_triggered(cmop deal, const prp *clause) {
  const prap *a = arg(clause, 0);
  const schedp s = schedule_of(deal, a ? a->pra_code : 0);
  return s && s->sch_triggered ? 1 : 0;
}

int32_t cmo_index(cmop deal, const prp *clause) {
  const prap *a = arg(clause, 0);
  const bool prior = a && a->pra_code == kPrior;
  if (prior) a = a->pra_next;
  const prap *cmp_arg = a ? a->pra_next : nullptr;
  const prap *threshold_arg = cmp_arg ? cmp_arg->pra_next : nullptr;
  const prap *kind_arg = threshold_arg ? threshold_arg->pra_next : nullptr;
  const prap *date_arg = kind_arg ? kind_arg->pra_next : nullptr;
  if (deal->items.rules.run.when_date_mode && date_arg) return deal->curdate >= intval(date_arg);
  const int32_t index = a ? a->pra_code : -1;
  cmo_vindex_info *ix = cm_get_cmip(deal, index);
  if (!ix) return 0;
  const bool sticky = kind_arg && kind_arg->pra_code == PRA_CODE_STICKY;
  if (sticky && ix->ix_when_triggered) return 1;
  const double value = cm_get_index_val2(deal, index, kIndexSubname, nullptr, nullptr, prior ? 1 : 0);
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "    %sIndex %s is %f\n", prior ? "PRIOR " : "", ix->cmi_name ? ix->cmi_name : "",
          value);
  const double threshold = threshold_arg ? cm_arg_dblval(deal, threshold_arg) : 0.0;
  const int32_t r = cm_jump_compare(cmp_arg ? cmp_arg->pra_code : -1, value, threshold);
  if (r < 0) {
    cm_prap_errdie(deal, cmp_arg ? cmp_arg : a, CMO_MSG_BAD_INDEX_COMPARE);
    return 0;
  }
  if (r && sticky) ix->ix_when_triggered = 1;
  return r;
}

void cm_reset_slippery_jumps(cmop deal) {
  cmo_rule_run &run = deal->items.rules.run;
  if (!run.jump_fired) return;
  for (schedp s = deal->items.schedules; s; s = s->s_next)
    if (s->sch_trigger_kind == PRA_CODE_SLIPPERY) s->sch_triggered = 0;
  run.jump_fired = 0;
}
