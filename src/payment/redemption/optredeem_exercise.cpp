// Whether an optional redemption is exercised (see optredeem_exercise.h).
#include "payment/redemption/optredeem_exercise.h"

#include "api/ocmo.h"
#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/user_callback.h"
#include "deal/items/block_records.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/collateral/pool_paydate.h"
#include "payment/holdbacks/ccp_holdback.h"
#include "payment/redemption/optredeem_conditions.h"
#include "payment/redemption/optredeem_distribution.h"
#include "payment/redemption/optredeem_execution.h"
#include "payment/writedowns/block_writedown.h"
#include "util/deal_daycount.h"
#include "util/error_record.h"

// Decides period by period whether a redemption goes ahead, then hands it to cm_execute_optredeem.
// Control enters at cm_maybe_execute_optredeem, passes the gates of cm_optredeem_condition and, if
// the redemption's own conditions hold, ends in decide, where the handle's switch or the caller's
// callback has the last word. A termination with a requested date takes a shorter way:
// cm_handle_possible_optr_todo_date or decide puts the date into the run's due fields, and the
// condition only compares against those. The execution reads the same fields to replace the
// current date, so value and period must be set together.
const char CMO_MSG_OPTR_NOT_PAYDATE[] =
    "BEFORE_PAYRULES optional redemption \"%s\" may be triggered on a date %ld that is not a deal "
    "payment date";
const char CMO_MSG_OPTR_NOT_ALL_BLOCKS[] =
    "BEFORE_PAYRULES optional redemption \"%s\" may be triggered on a payment date %ld that is not "
    "a payment date for all blocks. Check block %s payment date, or change optional redemption to "
    "be DISTR_P WATERFALL_ALL_BLOCKS";

namespace {

// The caller's exercise callback: (handle, date, period, period from the run's base).
using optredeem_fcn = int (*)(OCMO *, int32_t, int32_t, int32_t);

constexpr int32_t kExercise = 2;
constexpr int32_t kAskCallback = 1;
constexpr int32_t kPvSubRun = 2;

bool pv_sub_run(cmop deal) { return deal->run.class_pv_mode == kPvSubRun; }

// With startper 4 and curper 6 this gives 3: the start period itself counts as 1.
int32_t base_period(cmop deal) { return deal->curper - (deal->clock.startper - 1); }

// The period of a requested date counted from the run's base.
int32_t todo_collatper(cmop deal, int32_t date) {
  return cm_deal_terminate_date_to_curper(deal, date) - (deal->clock.startper - 1);
}

// The quiet checks of a BEFORE_PAYRULES redemption that may be exercised today.
void check_before_payrules(cmop deal, optrp o) {
  const char *name = cm_longname(&o->optr_name);
  const bool waterfall = o->distr_p == CMO_OPTR_DISTR_WATERFALL ||
                         o->distr_p == CMO_OPTR_DISTR_WATERFALL_ALL_BLOCKS;
  if (waterfall && !deal->items.rules.main && !cm_is_payrule_per(deal, deal->curper, nullptr))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_OPTR_NOT_PAYDATE, name,
                      static_cast<long>(deal->curdate));
  // WATERFALL_ALL_BLOCKS needs no block check, as the execution sets the flag that makes every
  // block due.
  if (o->distr_p != CMO_OPTR_DISTR_WATERFALL || o->target_type != CMO_OPTR_TARGET_DEAL) return;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (!cm_block_takes_writedowns(b)) continue;
    // A block created on or after the current date is not tested.
    if (b->blk_creation_date < deal->curdate &&
        !cm_block_pays_int_in_per(deal, b, deal->curper, 0, CMO_OPTREDEEM_DUE_BIT)) {
      char block_name[64] = {};
      cm_sprintf_block_name(deal, b->blk_no, block_name, sizeof block_name);
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_OPTR_NOT_ALL_BLOCKS, name,
                        static_cast<long>(deal->curdate), block_name);
    }
    break;
  }
}

// The caller's answer through the callback (exercise when none is set).
int32_t ask_caller(cmop deal, optrp o) {
  const OCMO *h = deal->ocmop;
  if (!h || !h->ocmo_optredeem_fcn) return 1;
  const auto fcn = reinterpret_cast<optredeem_fcn>(h->ocmo_optredeem_fcn);
  cmo_optredeem_run &run = cm_period_run(deal).optr;
  int answer = 0;
  // The current redemption is visible in the run only while the callback runs; the guard's
  // destructor resets it on every way out, an exception included.
  run.cur_optredeem = o;
  struct clear_current {
    cmo_optredeem_run &run;
    ~clear_current() { run.cur_optredeem = nullptr; }
  } clear{run};
  cm_call_user_callback(deal, [&] {
    answer = fcn(deal->ocmop, deal->curdate, deal->curper, base_period(deal));
  });
  return answer != 0;
}

// The handle's switch for the redemption's kind decides; a requested date is honoured only in
// its own period.
int32_t decide(cmop deal, optrp o) {
  const OCMO *h = deal->ocmop;
  const int32_t kind = o->mandatory ? OCMO_OPTRTYPE_MANDATORY : OCMO_OPTRTYPE_OPTIONAL;
  // Without a handle the mode is 0, which means no exercise, even for a mandatory redemption.
  const int32_t mode = h ? h->ocmo_do_optredeems[kind] : 0;
  int32_t yes = mode == kExercise ? 1 : mode == kAskCallback ? ask_caller(deal, o) : 0;
  if (!o->requested_date) return yes;
  // A refusal also drops the requested date, so the request does not come up again in a later
  // period.
  if (!yes) {
    o->requested_date = 0;
    return 0;
  }
  const int32_t p = todo_collatper(deal, o->requested_date);
  // Too early: the request stays on the redemption and is looked at again later. With startper 4,
  // a date in period 9 gives p = 6 and waits while collatper is below 6.
  if (p > deal->clock.collatper) return 0;
  cmo_optredeem_run &run = cm_period_run(deal).optr;
  const int32_t terminate = deal->clock.terminate_date;
  if (p == deal->clock.collatper && (terminate <= 0 || o->requested_date < terminate)) {
    run.optr_due_value = o->requested_date;
    run.optr_due_collatper = p;
  }
  return 1;
}

} // namespace

bool cm_optr_is_termination(const cmo_optredeem *o) {
  return o->as_termination != 0 || o->subtype == CMO_OPTR_SUBTYPE_TERMINATE;
}

// The order of the gates matters: the closing schedule answers before exec_date is looked at, and
// the holdback's replay before any condition is evaluated or date recorded.
int32_t cm_optredeem_condition(cmop deal, optrp o, int32_t before) {
  if (pv_sub_run(deal) && !o->mandatory) return 0;
  // Each redemption belongs to one of the two phases of a period, so the other phase passes it
  // over.
  if ((o->before_payrules != 0) != (before != 0)) return 0;
  // A child deal looks only at pay dates whose update date is later than the update date it was
  // linked at, which the deal record does not keep yet.
  if (deal->parent)
    cm_not_supported(deal, "Optional redemptions of a child deal: its link update date",
                     "link_cdu_date");
  // The closing schedule replays the update file: a redemption is exercised on the date the
  // file reports it partly exercised (EXCDATE PARTIAL), whatever its conditions say.
  if (deal->closing_sched_flag) return o->first_exec_date > 0 && deal->curdate == o->first_exec_date;
  if (o->exec_date) return 0;
  // The CCP holdback's replay exercises the redemption it pays again.
  if (deal->cmo_ccphb && cm_handle_ccp_holdback(deal, CM_CCPHB_CONDITION, o)) return 1;
  cmo_optredeem_run &run = cm_period_run(deal).optr;
  // A requested termination skips both the conditions and the callback; it goes ahead only if it
  // is the request held in the due fields for this collateral period.
  if (cm_optr_is_termination(o) && o->requested_date) {
    if (o->target_type == CMO_OPTR_TARGET_DEAL && deal->clock.optredeem_per == deal->curper) return 0;
    return run.optr_due_collatper == deal->clock.collatper &&
           run.optr_due_value == o->requested_date;
  }
  int32_t can = 0, triggered = 0;
  // After a first exercise the full conditions are no longer evaluated; the payment month alone
  // decides.
  if (!o->first_exec_date) {
    can = cm_optredeem_can_redeem(deal, o, nullptr, &triggered);
    // Triggered but not yet redeemable goes on, so that the trigger dates below are still
    // recorded.
    if (!can && !triggered) return 0;
  } else {
    can = triggered = cm_optredeem_test_paymonth_only(deal, o);
  }
  if (can && before && !(o->target_type == CMO_OPTR_TARGET_DEAL && cm_optr_is_termination(o)))
    check_before_payrules(deal, o);
  // A PV sub-run, which only mandatory redemptions reach, answers before any date is recorded or
  // the caller is asked.
  if (pv_sub_run(deal)) return 1;
  if (triggered) {
    if (!o->trig_date) o->trig_date = deal->curdate;
    if (!run.optr_first_triggered) run.optr_first_triggered = deal->curdate;
  }
  if (!can) return 0;
  if (!o->fst_date) o->fst_date = deal->curdate;
  if (!run.optr_first_redeemable) run.optr_first_redeemable = deal->curdate;
  return decide(deal, o);
}

int32_t cm_maybe_execute_optredeem(cmop deal, optrp o, int32_t before) {
  // The whole deal was already redeemed before the payment rules of this period, so the regular
  // phase only makes the tranche payment that the earlier phase left out.
  if (!before && o->before_payrules && o->target_type == CMO_OPTR_TARGET_DEAL &&
      o->exec_date && deal->clock.optredeem_per == deal->curper) {
    if (cm_period_run(deal).onlycollat) return 0;
    return cm_optr_pay_tranches(deal, o);
  }
  if (!cm_optredeem_condition(deal, o, before)) return 0;
  return cm_execute_optredeem(deal, o, before);
}

int32_t cm_optr_first_todo_date(cmop deal, optrp o, int32_t period) {
  if (!cm_optr_is_termination(o)) return 0;
  const int32_t startper = deal->clock.startper;
  // With startper 4, period 6 gives k = 3, and period 3 gives k = 0, which lies before the run's
  // base.
  const int32_t k = period - (startper - 1);
  const int32_t paydate = cm_coll_paydate_after_base(deal, k);
  int32_t date = cm_coll_paydate_to_determdate_collatper(deal, paydate, k);
  // A date from before the base is moved on day by day until it falls in the start period.
  if (k < 1)
    while (cm_deal_terminate_date_to_curper(deal, date) < startper) date = add_yyyymmdd_valid(date, 1);
  return date;
}

int32_t cm_set_optr_todo_date(cmop deal, optrp o, int32_t date) {
  if (!cm_optr_is_termination(o)) return 0;
  const int32_t paying = cm_period_run(deal).lastpay_curper;
  // Date 0 withdraws a request and so bypasses the lower bound; a date that is too early is
  // refused with 0 and leaves the old request in place.
  if (date != 0 && date < cm_optr_first_todo_date(deal, o, paying)) return 0;
  o->requested_date = date;
  if (date > 0) cm_period_run(deal).optr.optr_todo_pending = 1;
  return 1;
}

void cm_handle_possible_optr_todo_date(cmop deal) {
  cmo_optredeem_run &run = cm_period_run(deal).optr;
  // A request already due is kept; the fields hold only one at a time.
  if (run.optr_due_collatper) return;
  const int32_t terminate = deal->clock.terminate_date;
  for (optrp o = deal->items.records.optredeems; o; o = o->optr_next) {
    if (!o->requested_date) continue;
    const int32_t per = cm_deal_terminate_date_to_curper(deal, o->requested_date);
    // Requests whose period has passed, or that sit on something other than a termination, are
    // dropped.
    if (!cm_optr_is_termination(o) || per < deal->curper) {
      o->requested_date = 0;
    } else if (per == deal->curper && (terminate <= 0 || o->requested_date < terminate)) {
      // The first match in list order wins, and later redemptions keep their requests. A date on
      // or after the terminate date stays requested but does not become due here.
      run.optr_due_value = o->requested_date;
      run.optr_due_collatper = per - (deal->clock.startper - 1);
      return;
    }
  }
}
