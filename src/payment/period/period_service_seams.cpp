// Seams of the period services not built yet (see period_service_seams.h).
#include "payment/period/period_service_seams.h"

#include "deal/errors/not_supported.h"
#include "deal/items/item_records.h"

namespace {

// A block that carries amounts of a period: what the per-period reset would clear.
bool has_period_amounts(const block *b) {
  return b->blk_int_paid != 0.0 || b->blk_prin_paid != 0.0 || b->blk_accrual != 0.0 ||
         b->blk_from_accrual != 0.0 || b->blk_period_int != 0.0 || b->blk_int_due != 0.0 ||
         b->blk_princ_loss != 0.0 || b->blk_cpncap_short != 0.0;
}

} // namespace

// Until the reset is built, a deal whose blocks carry no period amounts and that has none of the
// other records the reset serves (IRRs, credit enhancements, expenses, hedges) has nothing to
// reset: the status reset after parsing passes.
void cm_init_block_flags(cmop deal) {
  const cmo_items &it = deal->items;
  bool clean = !it.irrs && it.n_credits == 0 && !it.cmo_expenses && !it.records.hedges;
  for (blkp b = it.cmo_blkp_list; clean && b; b = b->blk_next) clean = !has_period_amounts(b);
  if (!clean) cm_not_supported(deal, "Period block flags", "cm_init_block_flags");
}

void pay_blocks_int(cmop deal, int32_t) {
  cm_not_supported(deal, "Interest to blocks", "pay_blocks_int");
}
