#include "payment/writedowns/excess_interest.h"

#include <cmath>

#include "collateral/groups/coll_queries.h"
#include "deal/items/blocks.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/validation/group_associations.h"
#include "payment/interest/block_earnings.h"
#include "payment/writedowns/writedown_state.h"

namespace {

constexpr double kFlow = 5e-05;
constexpr int32_t kSummed = 1; // collateral items summed over the distribution period

// EXCLUDE_FROM_CREDSUPP, NO_SUPPORT_BALANCE and OUTSIDE_OF_DEAL leave a block's interest out of
// the netting.
bool left_out(const block *b) {
  return (b->blk_flags & 3) || b->blk_no_support_bal || b->blk_outside_of_deal;
}

// The block's interest of the period as the excess sees it: with a credit model the period
// interest less the coupon-cap shortfall and plus the interest shortfall carried from earlier
// periods.
double block_interest(cmop deal, const block *b) {
  if (!deal->run.cmo_credit_deal) return b->blk_period_int;
  return b->blk_period_int - b->blk_cpncap_short +
         (b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] -
          b->blk_cur_shortfall[CMO_SHORTFALL_INTEREST]);
}

} // namespace

void cm_calc_excess_interest(cmop deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (cm_group_at(deal, g))
      cm_group_excess_int(deal, g) = cm_coll_i_misc(deal, CMO_COLL_I_TOTAL, g, kSummed);
  for (const block *b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (!cm_is_bond_block(deal, b) || left_out(b) || b->blk_paid_down) continue;
    const double x = block_interest(deal, b);
    const group *home = cm_group_at(deal, b->blk_groupno);
    if (x == 0.0 || !home) continue;
    cm_group_excess_int(deal, b->blk_groupno) -= x;
    if (!home->g_assoc) continue;
    // The groups above the block's group carry its interest too.
    for (int32_t h = 0; h <= deal->top_groupno; ++h)
      if (h != b->blk_groupno && (home->g_assoc[h] & CMO_ASSOC_ABOVE) && cm_group_at(deal, h))
        cm_group_excess_int(deal, h) -= x;
  }
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    double &e = cm_group_excess_int(deal, g);
    if (std::fabs(e) < kFlow) e = 0.0;
  }
}
