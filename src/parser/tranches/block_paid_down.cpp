// The block's own paid-down test (see parser/tranches/block_paid_down.h).
#include "parser/tranches/block_paid_down.h"

#include "deal/errors/entity_errors.h"
#include "parser/front/expr_eval.h"

namespace {

constexpr uint8_t kNotionalFormula = 5;
constexpr uint8_t kNotionalSchedule = 6;

bool is_notional(const block &b) { return b.blk_notional != 0 || b.blk_cpnbal_notional != 0; }

// The notional block's test: a FORMULA notional never counts as paid down here; a SCHEDULE
// notional (NOTIONAL WITH) does once its schedule number is sound.
int32_t notional_result(cmop deal, const block &b, int32_t full) {
  if (b.blk_notional == kNotionalFormula || b.blk_cpnbal_notional == kNotionalFormula)
    return CMO_BLOCK_NOT_PAID_DOWN;
  if (b.blk_notional == kNotionalSchedule) {
    if (b.blk_notional_sched < 1 || b.blk_notional_sched > deal->items.n_schedules) {
      cm_sched_errdieno(deal, b.blk_notional_sched);
      return CMO_BLOCK_NOT_PAID_DOWN;
    }
    return CMO_BLOCK_PAID_DOWN;
  }
  if (!full) return CMO_BLOCK_PAID_DOWN_BY_STRUCTURE;
  return b.blk_accr_bal < CMO_PAID_DOWN_BALANCE && deal->clock.collatper > 1
             ? CMO_BLOCK_PAID_DOWN
             : CMO_BLOCK_NOT_PAID_DOWN;
}

} // namespace

int32_t cmo_addl_check_block_paid_down(cmop deal, const block *b, int32_t full,
                                       int32_t no_pdwhen) {
  if (full && b->blk_curbal >= CMO_PAID_DOWN_BALANCE) return CMO_BLOCK_NOT_PAID_DOWN;
  if (b->blk_paid_down_when_expr && !no_pdwhen) {
    if (!full) return CMO_BLOCK_PAID_DOWN_BY_STRUCTURE;
    return cm_eval_expr(deal, b->blk_paid_down_when_expr) >= CMO_PAID_DOWN_WHEN_TRUE
               ? CMO_BLOCK_PAID_DOWN
               : CMO_BLOCK_NOT_PAID_DOWN;
  }
  if (is_notional(*b)) return notional_result(deal, *b, full);
  return b->blk_intbal_delay != 0 ? CMO_BLOCK_NOT_PAID_DOWN : CMO_BLOCK_PAID_DOWN;
}
