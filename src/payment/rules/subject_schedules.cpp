// SUBJECT schedule clauses (see subject_schedules.h).
#include "payment/rules/subject_schedules.h"

#include "clock/rule_arg_balances.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "clock/tranche_dates.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/items/rule_args.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/runstate/schedule_values.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"

// Works out how much principal a rule may pay for its blocks to follow their schedules.
// subjto_sched walks the clause's sections; in each, run_schedules takes one schedule after
// another through need_of, check_collar and give, and end_section then evens out rounding. The
// state travels in sched_run, while seg_work1 collects each section's amount and seg_work2
// supplies its ratio. An earlier PROPORTION clause has to fill both vectors before its shares can
// be used here. The sum over the sections finally replaces cmo_from_amt.
const char CMO_MSG_SCHED_PROPORTIONS[] = "xxx_SCHED: # of proportions conflict";
const char CMO_MSG_SCHED0_PREREQ[] = "SUBJTO SCHED 0 prerequisite=    subject to: PROPORTION";
const char CMO_MSG_SCHED0_CONCURRENT[] = "SUBJTO SCHED 0 not allowed in a sect of concurrent";
const char CMO_MSG_SCHED0_FIRST[] = "SCHED( x ; 0 )  1st proportion is 0%";
const char CMO_MSG_SCHED_RULE_TYPE[] = "Bad SUBJECT TO: SCHEDULE rule type";

namespace {

// These match the clause subtypes 0 to 2, so subjto_sched copies pr_subtype straight into `kind`.
enum : int32_t { K_AMORT = 0, K_BALANCE = 1, K_FACTOR = 2 };
// SHORTFALL OFF: a schedule carries no shortfall.
constexpr int32_t kShortfallOff = 2;
constexpr double kNothing = 5e-5;
// A requirement this far below zero, or a shortfall this large, misses a watched schedule.
constexpr double kCollarSlack = 0.5;
// The rounding a later section is trued up by, at most, to its proportional target.
constexpr double kRoundingTrueUp = 1.0;
constexpr const char *kShortModeText[] = {"paid next period if poss", "paid at the end",
                                          "??shortf msg"};

// The clause's run across its sections.
struct sched_run {
  cmop deal;
  const prp *clause;
  int32_t kind;
  bool principal_paid_counts; // PRINCPMT: the period's principal to the blocks counts as given
  double avail;
  double total = 0.0;
  double base = -1.0; // the money per unit of ratio, once the first section has fixed it
  bool failed = false;
  bool stopped = false; // a dummy schedule met nothing given so far: the clause ends
  const cmo_sched *last = nullptr; // the schedule applied last
};

cmo_rule_fields &rules(cmop deal) { return deal->items.rules; }
cmo_collar_fields &collar(cmop deal) { return cm_period_run(deal).collar; }

bool watched(cmop deal, const cmo_sched *s) {
  const cmo_collar_fields &c = collar(deal);
  const auto no = static_cast<size_t>(s->s_no);
  // A negative schedule number turns into a huge unsigned one and fails the size test, so it never
  // indexes the marks.
  return c.collar_nblocks > 0 && no < c.sch_collar_mark.size() && c.sch_collar_mark[no];
}

// The collar bookkeeping of a watched schedule that needs `need` with `avail` available.
void check_collar(sched_run &r, cmo_sched *s, double need, double avail) {
  cmop deal = r.deal;
  if (!watched(deal, s)) return;
  cmo_collar_fields &c = collar(deal);
  const tranche *t = cm_tr_lookup(deal, c.collar_trno);
  if (!t) {
    cm_tranche_errdieno(deal, c.collar_trno);
    return;
  }
  // A negative need means the balance is already below its schedule, which no payment can mend; in
  // the first collateral period this also aborts the collar run.
  if (need < -kCollarSlack) {
    r.failed = true;
    c.sched_missed = 1;
    c.collar_missed_sched = s->s_no;
    if (deal->clock.collatper == 1) c.collar_abort = 1;
  }
  if (avail < need - kCollarSlack) {
    const double period = deal->curper;
    for (trblk *link = t->t_blocks; link; link = link->next) {
      const blkp b = cmo_link_blockp(deal, link);
      if (!b || link->int_share <= 0.0 || b->blk_curbal <= 0.01) continue;
      // The tolerated shortage grows with the reference balance and the period: 100,000,000 in
      // period 12 allows 100,000,000 * 5e-09 * 12 = 6.00. Only a block with an interest share and
      // a balance left can record the miss.
      if (avail < need - t->t_ref_bal * 5e-09 * period) {
        c.sched_missed = 1;
        c.collar_missed_sched = s->s_no;
      }
    }
  } else if (s->sch_subject_clause == r.clause && c.collar_missed_sched == s->s_no && !r.failed) {
    // A recorded miss is withdrawn only for the same schedule, by the clause that first claimed
    // it, and not after a failure within this run.
    c.sched_missed = 0;
    c.collar_missed_sched = 0;
  }
}

double need_of(sched_run &r, cmo_sched *s, prap *blocks, double prior, prap **next) {
  // Also sets `next` to where the argument list goes on after the blocks, which is how the THEN
  // schedules are found.
  double orig = 0.0, cur = 0.0;
  *next = agg_arg_blk_bal(r.deal, blocks, &orig, &cur);
  const double v = cm_schedule_val(r.deal, s, r.deal->curdate, 1);
  // AMORT: 100 scheduled plus 20 prior less 30 already paid needs 90. BALANCE: a current 900
  // against a scheduled 850 needs 50. FACTOR: a current 900 with an original 1000 and a factor of
  // 85 needs 900 - 850 = 50.
  switch (r.kind) {
  case K_AMORT:
    return v + prior - (r.principal_paid_counts ? agg_arg_blk_princpmt(r.deal, blocks) : 0.0);
  case K_BALANCE: return cur - v;
  default: return cur - orig * v * 0.01;
  }
}

// What the schedule gives of `avail`, carrying its shortfall.
double give(cmop deal, cmo_sched *s, double need, double avail) {
  // Once the shortfall's end date is reached, run_schedules adds an AMORT schedule's old shortfall
  // to the need. Meeting the need then clears it, and a new shortage replaces it. Before that date
  // it is not in the need, so a shortage adds to it: 20 carried, with a need of 100 and 70
  // available, becomes 50.
  const bool carried_in = s->s_shortfall_end <= deal->curdate;
  if (avail >= need) {
    if (carried_in) s->sch_shortfall = 0.0;
    return need;
  }
  if (s->s_shortfall == kShortfallOff) s->sch_shortfall = 0.0;
  else if (!carried_in) s->sch_shortfall += need - avail;
  else s->sch_shortfall = need - avail;
  return avail;
}

void trace_need(cmop deal, const cmo_sched *s, double need, double prior) {
  if (!cm_dbg_window_open(deal)) return;
  const char *name = cm_longname(&s->s_name);
  if (s->sch_shortfall >= kNothing || prior >= kNothing) {
    // A mode outside 0 to 2 takes the last text, which keeps the index inside the array.
    const int32_t mode = s->s_shortfall >= 0 && s->s_shortfall <= 2 ? s->s_shortfall : 2;
    cm_rule_trace(deal,
                  "      %s needs $ %.2f to be met, incl prior $ %.0f shortfall.\n      After "
                  "payrule, shortfall will be $ %.0f, %s.\n",
                  name, need, prior, s->sch_shortfall, kShortModeText[mode]);
  } else if (need > 0.1 || need < -0.1) {
    cm_rule_trace(deal, "      %s needs $%.2f to be met.\n", name, need);
  }
}

// One schedule of a section and the ones after it (THEN); false when an error stopped it.
bool run_schedules(sched_run &r, int32_t i, prap *a) {
  cmop deal = r.deal;
  cmo_rule_fields &rf = rules(deal);
  double &amount = rf.seg_work1[i];
  for (int32_t k = 0; a; ++k) {
    const int32_t no = a->pra_code;
    // A number below 1 is a dummy schedule: it has no record to look up and takes its amount from
    // what the first section fixed as base. If that section gave 600 at a ratio of 0.6, the base
    // is 1000 and a ratio of 0.4 gives 400.
    if (no < 1) {
      if (rf.run.proportion_count < 1) return cm_prap_errdie(deal, a, CMO_MSG_SCHED0_PREREQ), false;
      if (k > 0) return cm_prap_errdie(deal, a, CMO_MSG_SCHED0_CONCURRENT), false;
      if (r.total < kNothing) {
        r.stopped = true;
        return true;
      }
      if (r.base < 0.0) return cm_prap_errdie(deal, a, CMO_MSG_SCHED0_FIRST), false;
      amount = r.base * rf.seg_work2[i];
      r.total += amount;
      if (cm_dbg_window_open(deal))
        cm_rule_trace(deal, "      Dummy sched princ pmt = $%11.2f   (%11.8f%% * $%.2f)", amount,
                      rf.seg_work2[i] * 100.0, r.base);
      return true;
    }
    schedp s = cmo_schedno_p(deal, no);
    if (!s) return false; // the look-up raised its error
    // The first clause to use a schedule claims it; check_collar lets only that clause withdraw a
    // miss.
    if (!s->sch_subject_clause) s->sch_subject_clause = r.clause;
    // Under PROPORTION the section's share becomes the money available, and its slot restarts at 0
    // to collect what the schedules take. This happens for the first schedule only, since those
    // after THEN draw on the remainder.
    if (rf.run.proportion_count > 0 && k == 0) {
      r.avail = amount;
      amount = 0.0;
    }
    // Only AMORT adds the prior shortfall. The other kinds measure from the current balance, where
    // unpaid principal is still included.
    const double prior =
        r.kind == K_AMORT && s->s_shortfall_end <= deal->curdate ? s->sch_shortfall : 0.0;
    prap *next = nullptr;
    const double need = need_of(r, s, a->pra_next, prior, &next);
    check_collar(r, s, need, r.avail);
    const double x = give(deal, s, need, r.avail);
    trace_need(deal, s, need, prior);
    r.last = s;
    // A negative or negligible result adds nothing to the section or the total.
    if (x >= kNothing) {
      amount += x;
      r.total += x;
    }
    if (!next) return true;
    r.avail -= x;
    a = next;
  }
  return true;
}

// The section's end: a later section is trued up to its proportional target by a rounding
// amount; the first fixes the base.
void end_section(sched_run &r, int32_t i, double target) {
  cmo_rule_fields &rf = rules(r.deal);
  double &amount = rf.seg_work1[i];
  if (r.base >= 0.0) {
    double d = target - amount;
    // A larger gap is a real difference rather than rounding and stays as it is: a target of
    // 400.00 against 399.60 is closed by 0.40, while 395.00 is left alone.
    if (d < -kRoundingTrueUp || d > kRoundingTrueUp) return;
    if (d > r.avail) d = r.avail;
    amount += d;
    r.total += d;
    if ((d >= 0.01 || d <= -0.01) && cm_dbg_window_open(r.deal))
      cm_rule_trace(r.deal,
                    "!!!! pay: ENFORCED CONCURRENT with SUBJECT TO schedules adjusted \n     for %s "
                    "rounding amount $%.2f\n",
                    r.last ? cm_longname(&r.last->s_name) : "", d);
    return;
  }
  // A section with a ratio below 1e-06 cannot fix the base, since the division would be
  // meaningless. The base then stays negative, and a dummy schedule met before another section
  // sets it raises the 0% error.
  if (rf.seg_work2 && rf.run.proportion_count > 0 && rf.seg_work2[i] >= 1e-06)
    r.base = amount / rf.seg_work2[i];
}

} // namespace

// Returns 0 on every path, which cmo_subject reads as CMO_SUBJECT_PAY. A return before the end
// leaves cmo_from_amt as it was.
int32_t subjto_sched(cmop deal, const payrule *, const prp *clause) {
  cmo_rule_fields &rf = rules(deal);
  if (clause->pr_subtype < K_AMORT || clause->pr_subtype > K_FACTOR) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_SCHED_RULE_TYPE, "", "");
    return 0;
  }
  sched_run r{deal, clause, clause->pr_subtype, clause->pr_kind == CMO_PRK_PRINCPMT,
              rf.run.cmo_from_amt};
  rf.run.sched_limited = 1;
  const int32_t n = clause->pr_nsegs;
  // Shares are matched to sections by index, so the counts must agree.
  if (rf.run.proportion_count > 0 && rf.run.proportion_count != n) {
    cm_prap_errdie(deal, cm_clause_section(clause, 0), CMO_MSG_SCHED_PROPORTIONS);
    return 0;
  }
  cm_grow_segment_work_vectors(deal, n);
  if (n > rf.seg_work_cap) return 0;
  for (int32_t i = 0; i < n && !r.stopped; ++i) {
    // The target uses the base fixed by earlier sections; until one is fixed it is 0 and
    // end_section ignores it.
    const double target = r.base >= 0.0 ? r.base * rf.seg_work2[i] : 0.0;
    // Without PROPORTION the slot may hold an older rule's figure, and run_schedules adds to it,
    // so it must start at 0. With PROPORTION it holds the share that run_schedules still has to
    // read.
    if (rf.run.proportion_count == 0) rf.seg_work1[i] = 0.0;
    prap *a = cm_clause_section(clause, i);
    if (!a) {
      cm_argsect_errdieno(deal, i);
      return 0;
    }
    if (!run_schedules(r, i, a)) return 0;
    if (!r.stopped) end_section(r, i, target);
  }
  // The rule may now pay only what the schedules took.
  rf.run.cmo_from_amt = r.total;
  return 0;
}
