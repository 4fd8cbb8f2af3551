// Rounding shortfalls and the payout of roundings (see rounding_shortfalls.h).
#include "payment/enhancement/rounding_shortfalls.h"

#include <algorithm>

#include "deal/items/block_records.h"
#include "deal/items/blocks.h"
#include "deal/items/class_refresh_masks.h"
#include "deal/items/credits.h"
#include "deal/items/lookups.h"
#include "deal/items/tolerances.h"
#include "parser/front/tolerance_values.h"
#include "payment/enhancement/credit_payout.h"
#include "payment/rules/credit_payout_seam.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/support/class_tree_refresh.h"
#include "payment/writedowns/writedown_state.h"

namespace {

// The class-tree refresh after the correction: shortfalls, accumulated writedowns, balances.
constexpr int32_t kRefreshCorrected = CMO_REFRESH_SHORTFALL | CMO_REFRESH_WRITEDOWN | CMO_REFRESH_CUR;
constexpr int32_t kEntityBlock = 2;
constexpr int32_t kPayWhatPrincipal = 0;

template <class... Args> void trace(cmop deal, const char *fmt, Args... args) {
  if (cm_dbg_window_open(deal)) cm_rule_trace(deal, fmt, args...);
}

double &intshort_per(blkp b) { return b->blk_cur_shortfall[CMO_SHORTFALL_INTEREST]; }

// Each figure is floored at 0 before it is added, so a negative one cannot hide another block's
// loss: shortfalls of 0.30 and -0.20 with a writedown of 0.10 total 0.40, not 0.20.
double period_total(cmop deal) {
  double total = 0.0;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    total += std::max(intshort_per(b), 0.0) + std::max(b->blk_wd_period, 0.0);
  return total;
}

// Only the period's part leaves the accumulated shortfall; what earlier periods left stays owed.
// With 5.03 accumulated and 0.03 of it current, paid interest rises by 0.03, 5.00 remains
// accumulated and the current shortfall becomes 0.
void remove_intshort(cmop deal, blkp b) {
  const double s = intshort_per(b);
  if (s <= 0.0) return;
  b->blk_int_paid += s;
  b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] -= s;
  intshort_per(b) = 0.0;
  trace(deal, "---- Block %s intshort %.2f removed\n", dbgname_from_blockno(deal, b->blk_no).c_str(), s);
}

// The amount is booked as principal paid by credit and backed out of both running writedown
// totals, so these keep agreeing with the period's figure, now 0. The block's current balance is
// not changed here.
void remove_writedown(cmop deal, blkp b) {
  const double w = b->blk_wd_period;
  if (w <= 0.0) return;
  cm_block_writedown &wd = cm_block_wd(deal, b);
  wd.credit_prin += w;
  b->blk_writedown -= w;
  wd.wd_accum2 -= w;
  b->blk_wd_period = 0.0;
  trace(deal, "---- Block %s writedown %.2f removed\n", dbgname_from_blockno(deal, b->blk_no).c_str(), w);
}

} // namespace

void cm_possible_rounding_shortfalls(cmop deal) {
  const double total = period_total(deal);
  const double tolerance = cm_deal_tolerance(deal, CMO_TOL_WATERFALL_CASH_ROUNDING);
  // The test is on the deal's total, not block by block: with a tolerance of 1.00, three
  // shortfalls of 0.40 make 1.20 and nothing is corrected. A total equal to the tolerance is also
  // left alone, and a tolerance of 0 turns the correction off.
  if (!(total > 0.0 && total < tolerance)) return;
  trace(deal,
        "!!!! Intshort/Writedown (%.2f) < WATERFALL_CASH_ROUNDING tolerance (%.2f)     "
        "Correction to blocks follows\n",
        total, tolerance);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) remove_intshort(deal, b);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) remove_writedown(deal, b);
  // The refresh comes after both passes so that the class trees see the corrected blocks.
  cm_refresh_class_trees(deal, nullptr, kRefreshCorrected);
}

void cm_payout_roundings(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    const int32_t source = b->blk_rounding_source;
    if (source == 0) continue;
    double &credit_prin = cm_block_wd(deal, b).credit_prin;
    const double paid = cmo_credit_payout(deal, kEntityBlock, b->blk_no, CMO_COVER_ROUNDING,
                                          kPayWhatPrincipal, &credit_prin);
    b->blk_curbal -= paid;
    // With this source there is no funding block to adjust, so only the paid block's balance
    // changes.
    if (source == CMO_CRED_COLLAT) continue;
    const blkp funding = cmo_blockno_p(deal, source);
    if (!funding) return;
    // The payout moves balance from the paid block to the funding one: 2 paid takes 1000 to 1002.
    // The floor matters only for a negative sum, as when a payout of -5 meets a balance of 3 and
    // gives 0.
    funding->blk_curbal = std::max(funding->blk_curbal + paid, 0.0);
  }
}
