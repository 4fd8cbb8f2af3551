// Coupon terms shared by the block keywords and the block stages.
#include "parser/tranches/coupon_terms.h"

#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/int_sets.h"
#include "deal/items/zone_indrefs.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/index_subnames.h"
#include "parser/front/number_or_expr.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/index_refs.h"
#include "parser/tranches/block_floaters.h"
#include "parser/validation/schedule_refs.h"

// The precision in %.200s cuts a deal name at 200 characters; the other strings print in full,
// here and in the messages below.
const char CMO_MSG_TERM_NEEDS_FLOAT[] =
    "For deal %.200s tranche/block %s %s requires block keyword FLOAT ";
const char CMO_MSG_TERM_NOT_AFTER_FORMULA[] =
    "For deal %.200s tranche/block %s %s %s could not be combined with COUPON_FORMULA";
const char CMO_MSG_TERM_FORMULA_COMBINATION[] =
    "For deal %.200s tranche/block %s %s %s could not be combined with COUPON_INDEX, "
    "COUPON_MARGIN, COUPON_MULTIPLIER, COUPON_FIX, COUPON_INDEX_CEILING or COUPON_INDEX_FLOOR";
const char CMO_MSG_TERM_WITH_COUPON_FIX[] =
    "For deal %.200s tranche/block %s %s %s could not be combined with COUPON_FIX ";
const char CMO_MSG_TERM_DUPLICATED[] =
    "For deal %.200s tranche/block %s %s has duplicated keyword %s";

void cm_delay_subname(blkp b, char *buffer) {
  // Both names take seven bytes with the terminator, the least the buffer must hold.
  std::strcpy(buffer, b->blk_delay == 0 ? "0DELAY" : "RDELAY");
}

void cm_register_coupon_index(cmop deal, blkp b, int32_t index, const char *subname,
                              const char *trname) {
  cm_set_index_used2(deal, index, subname, trname, 1, nullptr);
  // A negative index is still registered as used above, but it never becomes a dependency of the
  // block.
  if (index >= 0) cmo_add_int_to_vector(deal, index, &b->blk_index_deps, &b->blk_nindex_deps, 4);
}

void cm_mark_index_history_need(cmop deal, blkp b) {
  const int32_t lag = b->blk_index_lag;
  // The no-lag marker is ruled out before the comparison so that it cannot count as a long lag. A
  // delay of 29 leaves the flag alone and 30 sets it; the flag is only ever raised here, so one
  // such block is enough for the whole deal.
  if (b->blk_calc_cpn || b->blk_delay > 29 ||
      (lag != CMO_NO_INDEX_LAG && lag > CMO_INDEX_LAG_BASE + 1))
    deal->blocks.cmo_needs_index_history = 1;
}

void cm_pars_coupon_index_term(cmop deal, blkp b, stagep s, const char *trname, int32_t *lag) {
  char subname[CMO_INDEX_SUBNAME_SIZE];
  cm_delay_subname(b, subname);
  // The zone opens before the index is read and closes only after the dependency pass, so both run
  // inside it.
  cmo_zone_indref_frame zone(deal);
  // The buffer goes in with the delay's sub-name and is read back afterwards, so the stage keeps
  // what it holds after the call.
  s->stage_index = cm_pars_index_force(deal, subname, 1, lag);
  cmo_release(deal, s->stage_index_subname);
  if (subname[0]) s->stage_index_subname = cmo_copy_text(deal, subname);
  cm_register_coupon_index(deal, b, s->stage_index, s->stage_index_subname, trname);
  cm_stage_index_dependency_pass(deal, b, s);
  zone.close();
}

void cm_pars_coupon_margin_term(cmop deal, blkp b, stagep s) {
  if (pars_maybe_word(deal, "SCHEDULE")) {
    const int32_t n = pars_schedno(deal);
    // The old formula is freed first because the assignment below overwrites the only pointer to
    // it held here.
    free_expr_unlink(s->stage_margin.expr);
    // Schedule 3 is stored as 10000003, with no formula.
    s->stage_margin = exprdbl{CMO_SCHEDULE_CODE + n, nullptr};
    return;
  }
  cm_pars_exprdbl(deal, &s->stage_margin, 0);
  // Values from the schedule code upwards mean schedules, so a typed 10000003 would otherwise read
  // as schedule 3.
  if (s->stage_margin.value >= CMO_SCHEDULE_CODE) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MARGIN_EXCEEDS, deal->deal_name.c_str(),
               dbgname_from_blockno(deal, b->blk_no).c_str(), s->stage_margin.value,
               CMO_SCHEDULE_CODE);
    return;
  }
  if (!s->stage_margin.expr) s->stage_margin.value = cm_explicit_zero(s->stage_margin.value);
}

void cm_pars_coupon_floor_term(cmop deal, blkp b, stagep s, const char *limit_message) {
  cm_pars_exprdbl(deal, &s->stage_floor, 0);
  // A formula skips both the limit check and the zero coding.
  if (s->stage_floor.expr) return;
  const double v = s->stage_floor.value;
  // -100 itself passes and -150 is reported; if the report returns, -150 is still stored.
  if (v < -100.0 && v != CMO_NO_FLOOR)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, limit_message, deal->deal_name.c_str(),
                      dbgname_from_blockno(deal, b->blk_no).c_str(), v);
  s->stage_floor.value = cm_explicit_zero(v);
}

void cm_pars_coupon_formula_term(cmop deal, blkp b, stagep s, const char *trname) {
  char subname[CMO_INDEX_SUBNAME_SIZE];
  cm_delay_subname(b, subname);
  cmo_zone_indref_frame zone(deal);
  cm_pars_coupon_formula(deal, b, s, trname, subname);
  cm_stage_index_dependency_pass(deal, b, s);
  zone.close();
}
