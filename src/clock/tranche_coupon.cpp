// Tranche coupons.
#include "clock/tranche_coupon.h"

#include <string>

#include "clock/tranche_balances.h"
#include "deal/errors/not_supported.h"
#include "deal/items/record_vectors.h"

namespace {

// Averages the coupons of a tranche's blocks, weighted by balance times interest share. The mode,
// once checked with its variant, picks both the coupon and the weight of each block. A first pass
// weighs by current balances, a second by original ones if the weights came to zero, and the first
// block's coupon is the last resort.
bool known_pair(int32_t mode, int32_t variant) {
  switch (mode) {
  case CMO_TRCPN_KNOWN: return variant == 1;
  case CMO_TRCPN_NOW: return variant == 2;
  case CMO_TRCPN_PERIOD:
  case CMO_TRCPN_NOTIONAL_CDU: return variant == 0;
  default: return false;
  }
}

double block_coupon(const block *b, int32_t mode) {
  switch (mode) {
  case CMO_TRCPN_KNOWN: return b->blk_known_coupon;
  // The stage in force holds a coupon once one was computed for it; before that (and for a
  // block whose coupon the stages do not carry) the block's own coupon is the coupon now.
  case CMO_TRCPN_NOW:
    // The pointer is tested before it is read, and a stage coupon of exactly 0 counts as not yet
    // computed.
    return b->blk_cur_cpn && *b->blk_cur_cpn != 0.0 ? *b->blk_cur_cpn : b->blk_curcpn;
  default: return b->blk_curcpn;
  }
}

double block_weight(cmop deal, blkp b, int32_t mode, bool original) {
  if (original) return b->blk_origbal;
  // The notional look-up also stores its result in blk_accr_bal, so asking for a coupon in this
  // mode changes the block.
  if (mode == CMO_TRCPN_NOTIONAL_CDU && b->blk_notional)
    return cm_notional_blkbal2(deal, b, 1, 1, 0, -1);
  return b->blk_curbal;
}

struct weighted {
  double sum = 0.0;
  double weight = 0.0;
};

// With full interest shares, balances of 300 at 5 and 100 at 7 give a sum of 2,200 and a weight of
// 400, hence a coupon of 5.5.
weighted weigh(cmop deal, trp t, int32_t mode, bool original) {
  weighted w;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(deal, l);
    if (!b) continue;
    const double share = block_weight(deal, b, mode, original) * l->int_share;
    w.sum += share * block_coupon(b, mode);
    w.weight += share;
  }
  return w;
}

} // namespace

double cm_calc_tranche_coupon(cmop deal, trp t, int32_t mode, int32_t variant, int32_t, int32_t) {
  if (!known_pair(mode, variant)) {
    const std::string what = std::to_string(mode) + " variant " + std::to_string(variant);
    cm_not_supported(deal, "Tranche coupon mode", what.c_str());
    return 0.0;
  }
  if (!t->t_blocks) return t->t_coupon;
  weighted w = weigh(deal, t, mode, false);
  // Starts from a fresh sum, so current and original weights are not mixed.
  if (w.weight == 0.0) w = weigh(deal, t, mode, true);
  if (w.weight != 0.0) return w.sum / w.weight;
  blkp first = cmo_link_blockp(deal, t->t_blocks);
  return first ? block_coupon(first, mode) : 0.0;
}
