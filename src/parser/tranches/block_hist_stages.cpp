// The stage history of a block (see parser/tranches/block_hist_stages.h).
#include "parser/tranches/block_hist_stages.h"

#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "deal/items/blocks.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/front/number_or_expr.h"
#include "parser/tranches/block_stages.h"
#include "util/calendar.h"

namespace {

int32_t month_of(int32_t date) { return date / 100; }

// A limit the update stage did not give (value 0, no formula) is its predecessor's.
void inherit_limit(cmop deal, exprdbl *limit, const exprdbl *previous) {
  if (limit->value == 0.0 && !limit->expr) cm_cpy_exprdbl(deal, limit, previous);
}

// The first pay date of an update stage that gives none: a stage that starts before the block's
// first payment under the stage before pays first at its ANCHOR period, on the block's pay day
// (none without an ANCHOR: the grid then starts at the block's first pay period); a later stage
// keeps the first pay date of the stage before.
int32_t update_stage_first_paydate(cmop deal, const block &b, const stage &added,
                                   const stage &prev) {
  if (month_of(added.stage_start_date) >= month_of(prev.stage_nextpay)) return prev.stage_nextpay;
  if (added.stage_anchor_per < 1) return 0;
  const int32_t anchor = cm_curper_to_deal_paydate(deal, added.stage_anchor_per);
  return conv_to_valid_yyyymmdd(anchor / 100 * 100 + b.b_payday);
}

} // namespace

stagep cm_dup_block_stage(cmop deal, const stage *source) {
  stagep s = cmo_alloc_record<stage>(deal);
  if (!s) return nullptr;
  cm_copy_block_stage(deal, s, source, STAGE_COPY_FULL);
  s->stage_name = cmo_copy_text(deal, source->stage_name);
  return s;
}

void cm_init_block_hist_stages(cmop deal, blkp b) {
  if (b->blk_hist_stages) return;
  const int32_t latest = month_of(cm_cdu_date_to_deal_paydate(deal, deal->clock.latest_cdu_date));
  stagep *tail = &b->blk_hist_stages;
  for (stagep s = &b->blk_base_stage; s; s = s->stage_next) {
    if (s->stage_when_expr) continue;
    if (s != &b->blk_base_stage && month_of(s->stage_start_date) > latest) break;
    stagep copy = cm_dup_block_stage(deal, s);
    if (!copy) return;
    // The stage is in force as of the latest update: a run does not start it again.
    if (s != &b->blk_base_stage) s->stage_triggered = 1;
    if (s == &b->blk_base_stage) copy->stage_start_date = 0; // the head sorts before every date
    *tail = copy;
    tail = &copy->stage_next;
  }
}

void cm_add_block_hist_stage(cmop deal, blkp b, stagep added) {
  stagep prev = b->blk_hist_stages;
  while (prev->stage_next &&
         month_of(prev->stage_next->stage_start_date) < month_of(added->stage_start_date))
    prev = prev->stage_next;
  // The stages after it: those with an ANCHOR of their own stay behind the new one, the others
  // are dropped.
  stagep kept = nullptr, *kept_tail = &kept;
  stagep dropped = nullptr, *dropped_tail = &dropped;
  for (stagep s = prev->stage_next; s;) {
    stagep next = s->stage_next;
    s->stage_next = nullptr;
    stagep **tail = s->stage_anchor_given ? &kept_tail : &dropped_tail;
    **tail = s;
    *tail = &s->stage_next;
    s = next;
  }
  prev->stage_next = added;
  added->stage_next = kept;
  // The block's current stage may be one of the dropped stages: the stage in force is made
  // current before they are freed, so that no error of the steps below leaves the block
  // pointing at a freed stage. Which stage is in force rests on the start dates alone.
  cmo_set_current_stagep(deal, b, deal->curdate, 1);
  cmo_free_stages_list(deal, dropped);
  inherit_limit(deal, &added->stage_floor, &prev->stage_floor);
  inherit_limit(deal, &added->stage_ceiling, &prev->stage_ceiling);
  if (added->stage_nextpay <= 0)
    added->stage_nextpay = update_stage_first_paydate(deal, *b, *added, *prev);
  // An update's ANCHOR fixes where the stage's payments count from; without one they go on from
  // the last payment of the stage before.
  if (added->stage_anchor_per < 1)
    cm_setup_block_stage_anchor_per(deal, b, added, prev);
  else
    added->stage_prev_pay_per = added->stage_anchor_per;
}
