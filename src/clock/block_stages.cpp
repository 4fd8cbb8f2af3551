// The payment grid of a block's stages (see clock/block_stages.h).
#include "clock/block_stages.h"

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "util/calendar.h"

const char CMO_MSG_STAGE_FIRST_PAYDATE[] =
    "Block %d stage first paydate %ld earlier than deal first pay date %ld";
const char CMO_MSG_STAGE_BDAY_ORDER[] =
    "For deal %.200s tranche/block %s NEXTSTAGE %ld businessday adjusted date %ld is earlier than "
    "previous month businessday adjusted date %ld ";

namespace {

// The error-check level from which the business-day order of the stages is checked.
constexpr int32_t kStageBdayCheckGrade = 10;

// Whether period p is a payment period of the stage's grid.
bool on_grid(const stage &s, int32_t p) {
  return p >= s.stage_anchor_per && (s.stage_freq <= 1 || (p - s.stage_anchor_per) % s.stage_freq == 0);
}

int32_t month_of(int32_t date) { return date / 100; }

// The first stage of the list the search runs over from the start.
stagep search_list(cmop deal, blkp block) {
  const int32_t scen = deal->store.ith_scen;
  if (scen >= 0 && static_cast<size_t>(scen) < block->b_scen_stages.size() &&
      block->b_scen_stages[static_cast<size_t>(scen)])
    return block->b_scen_stages[static_cast<size_t>(scen)];
  if (block->blk_hist_stages) return block->blk_hist_stages;
  return &block->blk_base_stage;
}

void make_current(blkp block, stagep s) {
  block->blk_cur_stage = s;
  block->blk_cur_busday = s->stage_busday.get();
  block->blk_cur_cpn = &s->stage_coupon;
}

// At error-check level 10 and above: the stage's first pay date of its start month, adjusted by
// the business-day rule of the stage in force then, must not come before the pay date of the
// month before, adjusted by the rule in force in that month; a change of rule that moves the
// earlier date past the later one would make the block's pay dates run backwards.
void check_stage_bday_order(cmop deal, blkp block, const stage &s) {
  if (!cm_errchk_applies(deal, kStageBdayCheckGrade)) return;
  const int32_t d1 = conv_to_valid_yyyymmdd(s.stage_start_date / 100 * 100 + block->b_payday);
  const int32_t d0 = addmo_yyyymmdd(d1, -1);
  const int32_t adjusted1 = cm_adjust_block_bday(deal, block, d1);
  const int32_t adjusted0 = cm_adjust_block_bday(deal, block, d0);
  if (adjusted0 <= adjusted1) return;
  cm_graded_errdief(deal, kStageBdayCheckGrade, CMO_MSG_STAGE_BDAY_ORDER, deal->deal_name.c_str(),
                    dbgname_from_blockno(deal, block->blk_no).c_str(),
                    static_cast<long>(s.stage_date), static_cast<long>(adjusted1),
                    static_cast<long>(adjusted0));
}

} // namespace

void cm_setup_block_stage_anchor_per(cmop deal, blkp block, stagep s, const stage *p) {
  const int32_t start = cm_deal_paydate_to_curper(deal, s->stage_start_date);
  const int32_t floor = p->stage_start_date > 0 ? cm_deal_paydate_to_curper(deal, p->stage_start_date) : 1;
  s->stage_prev_pay_per = p->stage_prev_pay_per;
  for (int32_t q = start; q >= floor; --q)
    if (on_grid(*p, q)) {
      s->stage_prev_pay_per = q;
      break;
    }
  if (s->stage_prev_pay_per > 0) {
    s->stage_anchor_per = s->stage_prev_pay_per;
    s->stage_first_pay_per = p->stage_first_pay_per;
  } else {
    s->stage_first_pay_per = s->stage_nextpay > 0 ? cm_deal_paydate_to_curper(deal, s->stage_nextpay)
                                                  : block->b_first_pay_per;
    s->stage_anchor_per = s->stage_first_pay_per;
  }
  if (s->stage_anchor_date > 0) s->stage_anchor_per = cm_deal_paydate_to_curper(deal, s->stage_anchor_date);
}

void cm_setup_block_cdi_stages_clock_info(cmop deal, blkp block) {
  stage &base = block->blk_base_stage;
  if (base.stage_anchor_per == 0) base.stage_anchor_per = block->b_first_pay_per;
  const stage *prev = &base;
  for (stagep s = base.stage_next; s; s = s->stage_next) {
    if (s->stage_nextpay > 0 && cm_deal_paydate_to_curper(deal, s->stage_nextpay) < 1) {
      cm_errdief(deal, 0, CMO_MSG_STAGE_FIRST_PAYDATE, block->blk_no, static_cast<long>(s->stage_nextpay),
                 static_cast<long>(deal->clock.first_paydate));
      return;
    }
    if (s->stage_when_expr) {
      s->stage_first_pay_per = s->stage_anchor_per = block->b_first_pay_per;
      continue;
    }
    cm_setup_block_stage_anchor_per(deal, block, s, prev);
    prev = s;
    check_stage_bday_order(deal, block, *s);
  }
  cmo_set_current_stagep(deal, block, block->b_first_paydate, 1);
}

namespace {

// The last dated stage from `s` on whose month is not after the date's month; `found` when none.
stagep last_started(stagep s, stagep found, int32_t date) {
  for (; s; s = s->stage_next) {
    if (s->stage_when_expr) continue;
    if (month_of(s->stage_start_date) > month_of(date)) break;
    found = s;
  }
  return found;
}

} // namespace

stagep cm_block_stage_in_force(cmop deal, blkp block, int32_t date) {
  if (!block->blk_base_stage.stage_next) return &block->blk_base_stage;
  stagep list = search_list(deal, block);
  return last_started(list, list, date);
}

void cmo_set_current_stagep(cmop deal, blkp block, int32_t date, int32_t from_start) {
  if (!block->blk_base_stage.stage_next) {
    cm_init_current_stagep(deal, block);
    return;
  }
  // The head of every list (the base stage or its copy) is in force before any dated stage.
  stagep list = search_list(deal, block);
  make_current(block, from_start ? last_started(list, list, date)
                                 : last_started(block->blk_cur_stage->stage_next, block->blk_cur_stage, date));
}

void cm_restore_stagep(cmop, blkp block, stagep saved) { make_current(block, saved); }
