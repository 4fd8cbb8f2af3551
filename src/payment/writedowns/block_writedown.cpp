/*
 * Takes an amount off a block's balance, or in the measuring modes records it while the balance
 * stands. cm_writedown_block limits the amount to the balance and sends a real write-off to
 * write_off, which lets credit enhancements pay part of it, books the rest as writedown and then
 * has realize move unrealized writedown to realized. The caller's amount is lowered by what the
 * block took, so the remainder can go to another block. The per-block figures live in the record
 * that cm_block_wd returns.
 */
#include "payment/writedowns/block_writedown.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_principal.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/rules/credit_payout_seam.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/writedowns/unrealized_updates.h"
#include "payment/writedowns/unrealized_writedowns.h"
#include "payment/writedowns/writedown_0loss.h"
#include "payment/writedowns/writedown_state.h"

namespace {

constexpr double kFlow = 5e-05;
constexpr double kBalance = 0.0005;
constexpr int32_t kPayoutPurpose = 2;
constexpr int32_t kCoversPrincipal = 2;

// The unrealized writedown a write-off of y realizes, when the block keeps unrealized
// writedowns and they were updated in this period: what the write-off takes beyond the
// unrealized writedown the block carried into the period.
void realize(cmop deal, const block *b, cm_block_writedown &w, double y) {
  // Without an update in this period the block's unrealized figures are left alone.
  if (!w.uwd_on || cm_period_run(deal).writedowns.uwd_update_per != deal->curper) return;
  // With unreal_wd 100, of which 30 came this period, 70 was carried in. A write-off of 90 leaves
  // 10 unrealized and realizes 90 - 70 = 20.
  const double carried = std::max(0.0, w.unreal_wd - w.unreal_wd_change);
  w.unreal_wd = std::max(0.0, w.unreal_wd - y);
  w.realized_wd = y - carried;
  // A class that carries the interest shortfall as balance has that part in the write-off too.
  if (cm_class_is_pik(b->blk_classp) && b->blk_intshort_as_bal > 0.0)
    w.realized_wd -= b->blk_intshort_as_bal;
  if (std::fabs(w.realized_wd) < kBalance) w.realized_wd = 0.0;
}

void trace_write_off(cmop deal, const block *b, const cm_block_writedown &w, double x, double y) {
  if (!cm_dbg_window_open(deal)) return;
  const double pct = b->blk_origbal > 0.0 ? b->blk_curbal * 100.0 / b->blk_origbal : 0.0;
  cm_rule_trace(deal,
                "w-w-  %s liquidated $ %.2f (Recov $ %.2f) Writedown= $%.2f\n      Bal now %11.2f "
                "(%8.4f%%)\n",
                dbgname_from_blockno(deal, b->blk_no).c_str(), w.liquidated, x - y, y, b->blk_curbal,
                pct);
}

void write_off(cmop deal, blkp b, double *amount, double x) {
  cm_block_writedown &w = cm_block_wd(deal, b);
  *amount -= x;
  w.liquidated = x;
  b->blk_curbal -= x;
  // A tiny amount has already left the balance and the caller's amount here; it is just not booked
  // as writedown.
  if (std::fabs(x) < kFlow) return;
  double y = x;
  // The call lowers y by what the enhancements pay. If x is 100 and y comes back as 80,
  // credit_prin grows by 20 and the writedown totals by 80, while the balance has dropped by the
  // full 100.
  cmo_credit_payout(deal, kPayoutPurpose, b->blk_no, 0, kCoversPrincipal, &y);
  w.credit_prin += x - y;
  b->blk_wd_period += y;
  b->blk_writedown += y;
  w.wd_accum2 += y;
  realize(deal, b, w, y);
  b->blk_wd_flags |= 1;
  trace_write_off(deal, b, w, x, y);
  // The warning for a write-off in a period without losses.
  const int32_t grade = deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE;
  if (cm_errchk_applies(deal, grade))
    cm_check_writedown_0loss(deal, b, nullptr, w.liquidated, 1, "Liquidation (pre-Writedown)");
}

} // namespace

// The order of the tests matters: a notional block is refused even in an EXCHANGE tranche, and an
// EXCHANGE block is accepted whatever its NO_WRITEDOWN setting.
int cm_block_takes_writedowns(const block *b) {
  if (b->blk_notional) return 0;
  if (b->blk_tr_kind == CMO_TK_EXCHANGE) return 1;
  return cm_blk_pays_principal(b) && !b->blk_no_writedown;
}

void cm_writedown_block(cmop deal, blkp b, double *amount, int32_t mode) {
  if (!cm_block_takes_writedowns(b)) return;
  // An amount of 120 against a balance of 100 gives x = 100 and leaves 20 with the caller. A
  // negative amount passes unchanged and raises the balance when written.
  const double x = std::min(*amount, b->blk_curbal);
  if (mode == CMO_WD_WRITE) return write_off(deal, b, amount, x);
  cm_block_writedown &w = cm_block_wd(deal, b);
  // Returns before the amount is lowered, so a block that keeps no unrealized writedowns leaves
  // all of it to the caller.
  if (!w.uwd_on) return;
  *amount -= x;
  if (mode == CMO_WD_IMPLIED) {
    w.implied_wd = x;
    return;
  }
  cm_update_blk_unrealized_writedown(deal, b, x, 0.0);
}

void cm_writedown_block_to_0bal(cmop deal, blkp b) {
  if (b->blk_curbal < kBalance) return;
  // A local copy, because the callee lowers the amount while it also changes blk_curbal.
  double amount = b->blk_curbal;
  cm_writedown_block(deal, b, &amount, CMO_WD_WRITE);
}
