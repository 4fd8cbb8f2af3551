// Paid-down tests of blocks, classes and groups (see payment/interest/paid_down.h).
#include "payment/interest/paid_down.h"

#include "deal/errors/entity_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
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

int cm_all_assoc_groups_paid_down(cmop deal, const group *g, int32_t per, int32_t allow_equal,
                                  int32_t use_second) {
  if (!g || g->gp_nassoc < 1 || !g->gp_vassoc) return 0;
  if (use_second) {
    cm_not_supported(deal, "The second paid-down period of a group", "g_paiddown_per2");
    return 0;
  }
  for (int32_t k = 0; k < g->gp_nassoc; ++k) {
    const group *a = cm_resolve_groupno(deal, g->gp_vassoc[k]);
    if (!a) return 0;
    const int32_t paid = a->gp_paiddown_per;
    if (per < paid || (per == paid && !allow_equal)) return 0;
  }
  return 1;
}

int32_t cmo_addl_check_block_paid_down(cmop deal, blkp block, int32_t full, int32_t no_pdwhen) {
  if (full && block->blk_curbal >= CMO_PAID_DOWN_BALANCE) return CMO_BLOCK_NOT_PAID_DOWN;
  if (block->blk_paid_down_when_expr && !no_pdwhen) {
    if (!full) return CMO_BLOCK_PAID_DOWN_BY_STRUCTURE;
    return cm_eval_expr(deal, block->blk_paid_down_when_expr) >= CMO_PAID_DOWN_WHEN_TRUE
               ? CMO_BLOCK_PAID_DOWN
               : CMO_BLOCK_NOT_PAID_DOWN;
  }
  if (is_notional(*block)) return notional_result(deal, *block, full);
  return block->blk_intbal_delay != 0 ? CMO_BLOCK_NOT_PAID_DOWN : CMO_BLOCK_PAID_DOWN;
}

int cm_class_paid_down(cmop deal, const cmo_class *c) {
  if (c->class_balance >= CMO_PAID_DOWN_BALANCE) return 0;
  for (int32_t k = 0; k < c->class_nblocks && c->class_vblocks; ++k)
    if (cmo_addl_check_block_paid_down(deal, c->class_vblocks[k], 1, 0) != CMO_BLOCK_PAID_DOWN)
      return 0;
  return 1;
}
