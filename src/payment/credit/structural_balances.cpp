// The structural balances of a tranche (see payment/credit/structural_balances.h).
#include "payment/credit/structural_balances.h"

#include "clock/intrinsic_balratio.h"
#include "clock/origbal_schedule.h"
#include "deal/items/credit_support.h"
#include "payment/credit/credit_basis.h"
#include "payment/support/class_tree_refresh.h"

namespace {

constexpr uint8_t kEarnIntAsBalance = 4;
constexpr uint16_t kAllCreatedAfterSettle = 0x0080;
constexpr double kNotApplicable = 8888888.0;
constexpr int32_t kMomentIssue = 1;

// The block's original amount for support: the base update's reduced original balance times
// its original intrinsic ratio.
double orig_amount(cmop deal, blkp b) {
  const double ratio =
      b->blk_intrinsic_balratio ? cm_calc_pb_intrinsic_balratio(deal, b, kMomentIssue) : 1.0;
  return cmo_get_blk_orig_bal(deal, b, 1, 0, deal->clock.base_cdu_date) * ratio;
}

// The block's current support balance, less its PIK when its class earns interest on interest
// shortfalls as balance.
double cur_amount(cmop deal, blkp b) {
  double c = cm_get_blk_support_curbal(deal, b);
  const cmo_class *k = b->blk_classp;
  if (k && k->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == kEarnIntAsBalance)
    c -= b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST];
  return c;
}

} // namespace

int32_t get_tranche_structural_balances(cmop deal, trp t, double v[CMO_SB_N]) {
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    const blkp b = cm_trblk_block(deal, l);
    if (!b) continue;
    const double o = orig_amount(deal, b);
    const double c = cur_amount(deal, b);
    if (cm_cs_supported_block(b)) {
      v[CMO_SB_ORIG] += o;
      v[CMO_SB_CUR] += c;
      if (b->blk_notional) {
        v[CMO_SB_NOTIONAL_ORIG] += o;
        v[CMO_SB_NOTIONAL_CUR] += c;
      }
      v[CMO_SB_SHORTFALL] += cmo_get_blk_support_shortfall_curbal(deal, b, 0);
    } else if (b->blk_no_support_bal) {
      v[CMO_SB_NOSUPP_ORIG] += o;
      v[CMO_SB_NOSUPP_CUR] += c;
    } else {
      v[CMO_SB_SHORTFALL] += cmo_get_blk_support_shortfall_curbal(deal, b, 0);
    }
  }
  if (t->t_cs_flags & kAllCreatedAfterSettle)
    v[CMO_SB_ORIG] = v[CMO_SB_NOTIONAL_ORIG] = v[CMO_SB_NOSUPP_ORIG] = kNotApplicable;
  return 0;
}
