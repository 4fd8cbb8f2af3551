// A maturing block paid from its credit enhancements (see block_maturity_payment.h).
#include "payment/classes/block_maturity_payment.h"

#include "deal/items/lookups.h"
#include "payment/actions/pay_block.h"
#include "payment/enhancement/credit_payout.h"
#include "payment/rules/credit_payout_seam.h"
#include "payment/rules/expectations.h"
#include "payment/rules/from_sources.h"

namespace {

// Draws a maturing block's balance from its credit enhancements and pays it through the normal
// one-block payer, borrowing the run's source fields for that one payment.
constexpr int32_t kEntityBlock = 2;
constexpr double kNoBalance = 0.0005;
constexpr double kNothingReleased = 0.01;

} // namespace

double cm_pay_block_maturbal(cmop deal, blkp b) {
  // The lookup must give back this same block, so a block that is not the deal's own record for
  // its number is refused.
  if (b->blk_notional || b->blk_curbal < kNoBalance || cmo_blockno_p(deal, b->blk_no) != b) return 0.0;
  double amount = b->blk_curbal;
  const double released =
      cmo_credit_payout(deal, kEntityBlock, b->blk_no, CMO_COVER_MATURITY_BAL, 0, &amount);
  if (released < kNothingReleased) return released;
  cmo_rule_run &run = deal->items.rules.run;
  // Saved because the field is overwritten for this payment; the rule under way needs its own
  // amount back afterwards.
  const double saved_total = run.cmo_from_amt;
  cmo_from(deal, nullptr);
  // The enhancements' money comes from outside the waterfall: the period's cash stays.
  run.cmo_from_amt = released;
  // Set after cmo_from has prepared the source, and for the same amount that is offered to the
  // block.
  run.src.src_nowhere = 1;
  run.src.src_nowhere_amt = released;
  pay_one_block_prap(deal, nullptr, nullptr, b, released, CMO_PW_PRINCIPAL);
  run.cmo_from_amt = saved_total;
  return released;
}
