// The block's own paid-down test (see clock/block_paid_down.h).
#include "clock/block_paid_down.h"

#include "deal/errors/not_supported.h"

namespace {

constexpr uint8_t kNotionalSpecial = 5;  // NOTIONAL WITH FORMULA
constexpr uint8_t kNotionalSchedule = 6; // NOTIONAL WITH SCHEDULE

} // namespace

int32_t cmo_addl_check_block_paid_down(cmop deal, const block *b, int32_t full, int32_t no_pdwhen) {
  if (full) {
    cm_not_supported(deal, "cmo_addl_check_block_paid_down", "with the balance test");
    return CMO_BLK_NOT_PAID_DOWN;
  }
  if (b->blk_paid_down_when_expr && !no_pdwhen) return CMO_BLK_PAID_DOWN_BY_STRUCTURE;
  if (b->blk_notional || b->blk_cpnbal_notional) {
    if (b->blk_notional == kNotionalSpecial || b->blk_cpnbal_notional == kNotionalSpecial)
      return CMO_BLK_NOT_PAID_DOWN;
    if (b->blk_notional == kNotionalSchedule) {
      // A schedule's own paid-down mark decides; schedules carry none yet.
      cm_not_supported(deal, "Paid-down test of a block", "notional on a schedule");
      return CMO_BLK_NOT_PAID_DOWN;
    }
    return CMO_BLK_PAID_DOWN_BY_STRUCTURE;
  }
  return b->blk_intbal_delay != 0 ? CMO_BLK_NOT_PAID_DOWN : CMO_BLK_PAID_DOWN;
}
