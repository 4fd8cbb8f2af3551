// The block stages of a run (see block_stage_passes.h).
#include "payment/stages/block_stage_passes.h"

#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "deal/items/block_records.h"
#include "deal/items/irr_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/front/expr_eval.h"
#include "parser/tranches/block_hist_stages.h"
#include "parser/tranches/block_stages.h"
#include "payment/interest/block_flags.h"
#include "payment/interest/interest_paid.h"

namespace {

// A condition at or below this counts as false.
constexpr double kWhenEpsilon = 1e-5;
// Scenario states of a stage.
constexpr uint8_t kStartedInRun = 2;
// In a history list this state ends the copying into a scenario list, so stages from that point on
// are left out.
constexpr uint8_t kAfterFirstPeriodRun = 3;
// History state of a stage added to the history before settlement.
constexpr uint8_t kAddedBeforeSettlement = 2;
// The coupon-dependence mark of a coupon that rests on dynamic (performance-driven) values.
constexpr uint8_t kDependsOnDynamicValues = 2;

// Dates are yyyymmdd numbers, so 20240315 gives 202403. The year stays in the result, which lets
// months be compared across a year end.
int32_t month_of(int32_t date) { return date / 100; }

// The block's slot of the current scenario, grown to hold it when `grow`; NULL without one.
stagep *scen_slot(cmop deal, blkp b, bool grow) {
  // The result points into the vector's storage, so it must be fetched again after a call that
  // grows the vector. New slots start as NULL, which stands for an empty list.
  const int32_t scen = deal->store.ith_scen;
  if (scen < 0) return nullptr;
  const size_t k = static_cast<size_t>(scen);
  if (k >= b->b_scen_stages.size()) {
    if (!grow) return nullptr;
    b->b_scen_stages.resize(k + 1, nullptr);
  }
  return &b->b_scen_stages[k];
}

stagep last_of(stagep s) {
  while (s && s->stage_next) s = s->stage_next;
  return s;
}

// Compares addresses only and does not read s, so a remembered pointer can be tested before it is
// followed.
bool holds(const stage *list, const stage *s) {
  for (; list; list = list->stage_next)
    if (list == s) return true;
  return false;
}

bool starts_now(cmop deal, const stage &t) {
  // A condition takes precedence over the date. Dated stages compare by month: one dated 20240320
  // already starts in a period whose date is 20240301.
  if (t.stage_when_expr) return cm_eval_expr(deal, t.stage_when_expr) > kWhenEpsilon;
  return month_of(deal->curdate) >= month_of(t.stage_start_date);
}

// The stage that a NEXTSTAGE stage starting now appends after `last`.
stagep started_copy(cmop deal, blkp b, const stage *last, stagep t) {
  // The copy starts from the last stage and then takes the template's own terms, so terms the
  // template does not give carry on from the stage before.
  stagep n = cm_dup_block_stage(deal, last);
  if (!n) return nullptr;
  cm_copy_block_stage(deal, n, t, STAGE_COPY_OVERLAY);
  // Written after the overlay so that it replaces a start date brought by the copying. A current
  // date of 20240315 gives 20240301.
  n->stage_start_date = month_of(deal->curdate) * 100 + 1;
  cm_setup_block_stage_anchor_per(deal, b, n, last);
  n->stage_template = t;
  return n;
}

// The NEXTSTAGE templates hang off the base stage; a block without them has the base stage alone.
bool has_stages(const block &b) { return b.blk_base_stage.stage_next != nullptr; }

} // namespace

void cm_free_block_scen_stages(cmop deal, blkp b, int32_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= b->b_scen_stages.size()) return;
  stagep &list = b->b_scen_stages[static_cast<size_t>(slot)];
  if (!list) return;
  // The current stage must leave the list before the list is freed, or the block would keep
  // pointing at released memory.
  if (holds(list, b->blk_cur_stage)) cm_init_current_stagep(deal, b);
  cmo_free_stages_list(deal, list);
  list = nullptr;
}

void cm_init_block_scen_stages(cmop deal, blkp b) {
  stagep *slot = scen_slot(deal, b, false);
  if (!slot) return;
  cm_free_block_scen_stages(deal, b, deal->store.ith_scen);
  // Holds the address of the link to fill next, so the first copy lands in the slot itself and
  // later ones on their predecessor. The free above does not resize the vector, so the slot
  // pointer stays valid.
  stagep *tail = slot;
  for (const stage *h = b->blk_hist_stages; h && h->stage_fired != kAfterFirstPeriodRun;
       h = h->stage_next) {
    stagep copy = cm_dup_block_stage(deal, h);
    if (!copy) return;
    *tail = copy;
    tail = &copy->stage_next;
  }
  // A stage in the history counts as started in the scenario and is not appended again; one with
  // state 0 can still start during the run.
  for (stagep t = b->blk_base_stage.stage_next; t; t = t->stage_next)
    t->stage_fired = t->stage_triggered;
}

void cm_add_block_scen_stage(cmop deal, blkp b) {
  if (!has_stages(*b)) return;
  stagep *slot = scen_slot(deal, b, false);
  // A new stage is built from the last one, so an empty list has nothing to extend.
  if (!slot || !*slot) return;
  // Worked out afresh in list order on each call, so it holds back only ordinary stages listed
  // after a forecast stage that has started.
  bool forecast_in_force = false;
  for (stagep t = b->blk_base_stage.stage_next; t; t = t->stage_next) {
    if (t->stage_fired) {
      forecast_in_force = forecast_in_force || t->stage_inserted;
      continue;
    }
    if (forecast_in_force && !t->stage_inserted) continue;
    if (!starts_now(deal, *t)) continue;
    t->stage_fired = kStartedInRun;
    forecast_in_force = forecast_in_force || t->stage_inserted;
    // Looked up again for each start: when two stages begin in the same period, the second is
    // overlaid on the first, not on the stage that was last before the call.
    stagep last = last_of(*slot);
    stagep n = started_copy(deal, b, last, t);
    if (!n) return;
    last->stage_next = n;
  }
}

int32_t cm_block_has_untriggered_when_stage(cmop, blkp b) {
  for (const stage *t = b->blk_base_stage.stage_next; t; t = t->stage_next)
    if (t->stage_when_expr && t->stage_triggered == 0) return 1;
  return 0;
}

void cm_maybe_add_block_addl_hist_stages(cmop deal, blkp b) {
  if (!has_stages(*b) || !b->blk_hist_stages) return;
  const cmo_clock &c = deal->clock;
  const int32_t latest = month_of(cm_cdu_date_to_deal_paydate(deal, c.latest_cdu_date));
  const int32_t settle = month_of(b->b_settle_paydate);
  if (latest > settle || (latest == settle && c.cdu_months_after_base > 0)) return;
  if (cm_block_has_untriggered_when_stage(deal, b)) {
    // Which stage is in force by settlement then depends on how the deal performs: a floating
    // block's coupon is marked as resting on dynamic values, as a formula that read them is.
    if (b->blk_float) deal->items.dyn_value_flag = b->b_coupon_dep = kDependsOnDynamicValues;
    return;
  }
  for (stagep t = b->blk_base_stage.stage_next; t; t = t->stage_next) {
    // Untriggered WHEN stages have led to the return above, so one met here is in force already
    // and needs no adding.
    if (t->stage_when_expr) continue;
    const int32_t month = month_of(t->stage_start_date);
    // Stopping here relies on the dated stages standing in ascending month order. With the latest
    // update in 202401 and settlement in 202404, a stage of 202402 is added and one of 202406 ends
    // the loop.
    if (month > settle) break;
    stagep last = last_of(b->blk_hist_stages);
    // The second test makes repeated calls harmless: once a stage is appended, the last history
    // stage has reached its month.
    if (month <= latest || month_of(last->stage_start_date) >= month) continue;
    stagep n = cm_dup_block_stage(deal, last);
    if (!n) return;
    cm_copy_block_stage(deal, n, t, STAGE_COPY_OVERLAY);
    // Rebuilding the scenario list copies this into the scenario state, which keeps the run from
    // starting the same stage a second time.
    t->stage_triggered = kAddedBeforeSettlement;
    cm_setup_block_stage_anchor_per(deal, b, n, last);
    last->stage_next = n;
  }
}

void cm_init_one_block_intpay_when_flag(cmop deal, blkp b) {
  // Cleared before the early return so that a value from an earlier period does not linger in a
  // period that pays interest anyway.
  b->blk_intpay_when_val = 0.0;
  if (!b->blk_intpay_when_expr || cm_block_int_per(deal, b, deal->curper)) return;
  b->blk_intpay_when_val = cm_force_curper_eval_expr(deal, deal->curper, b->blk_intpay_when_expr);
}

// Suppose the list is H1, H2 and the trial appends S3. The mark is H2; the real pass frees S3,
// puts its state back from 2 to 0, and starts it again only if it is still due.
void cm_set_block_stages(cmop deal, blkp b, int32_t trial, cm_stage_marks *marks) {
  stagep *slot = scen_slot(deal, b, false);
  stagep list = slot ? *slot : nullptr;
  if (trial) {
    if (marks && list) (*marks)[b] = last_of(list);
    for (stagep t = b->blk_base_stage.stage_next; t; t = t->stage_next)
      t->stage_fired_saved = t->stage_fired;
  } else if (marks) {
    const auto it = marks->find(b);
    // The mark is followed only if it is still in this list, since a list rebuilt in between would
    // no longer contain it. Without a valid mark the list stays as it is.
    if (it != marks->end() && holds(list, it->second)) {
      cmo_free_stages_list(deal, it->second->stage_next);
      it->second->stage_next = nullptr;
      for (stagep t = b->blk_base_stage.stage_next; t; t = t->stage_next)
        t->stage_fired = t->stage_fired_saved;
      // The current stage may have been cut off with the trial's stages.
      cm_init_current_stagep(deal, b);
      cmo_set_current_stagep(deal, b, deal->curdate, 1);
    }
  }
  cm_add_block_scen_stage(deal, b);
  cmo_set_current_stagep(deal, b, deal->curdate, 0);
}

void cm_set_blocks_stages_and_intpay_when(cmop deal, int32_t trial, cm_stage_marks *marks) {
  if (!deal->blocks.cmo_has_nextstage && !deal->blocks.cmo_has_intpay_when) return;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    // Stages go first because the block's dates read the stage in force, and both the accrual days
    // and the interest-period test of the INTPAY_WHEN flag come after.
    if (has_stages(*b)) cm_set_block_stages(deal, b, trial, marks);
    cmo_init_block_ndays_accrue_int(deal, b, 1);
    if (b->blk_intpay_when_expr) cm_init_one_block_intpay_when_flag(deal, b);
  }
  for (cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next)
    if (has_stages(irr->irr_blk)) cm_set_block_stages(deal, &irr->irr_blk, trial, marks);
}

void cm_init_block_stages_for_run(cmop deal, blkp b, int32_t known) {
  if (b->blk_intpay_when_expr) cm_init_one_block_intpay_when_flag(deal, b);
  if (!has_stages(*b)) return;
  // The history must be complete before the scenario list is rebuilt, because that list is copied
  // from it.
  cm_init_block_hist_stages(deal, b);
  cm_maybe_add_block_addl_hist_stages(deal, b);
  if (known) {
    // The slot is created here; the other passes ask for it without growing and do nothing to a
    // list when it is absent.
    scen_slot(deal, b, true);
    deal->store.has_scen_stages = 1;
    cm_init_block_scen_stages(deal, b);
  }
  cmo_set_current_stagep(deal, b, cm_cdu_date_to_deal_paydate(deal, deal->clock.latest_cdu_date), 1);
}
