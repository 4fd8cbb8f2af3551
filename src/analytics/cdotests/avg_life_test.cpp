// Average lives of a group's assets through a temporary calculator block.
#include "analytics/cdotests/avg_life_test.h"

#include "collateral/calculator/wal_accum.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/conversion/prepay_penalties.h"
#include "deal/errors/error_frame.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "symbols/cdotests/cdo_test_assets.h"

namespace {

// The prepayment-penalty switch during the test: prepayment lockouts ignored, no points and no
// yield-maintenance penalties.
constexpr int32_t kLockoutsIgnored = 2;
constexpr int32_t kMonthly = 12;
constexpr int32_t kDaysInMonth = 30;

// What the test changes on the deal, put back when it goes.
class avg_life_scope {
public:
  // Notes whether the top deal already had a shifted pool block before the test, so that the
  // destructor can tell a block made meanwhile from an earlier one. had_shifted_ reads top_, so
  // top_ must stay declared before it.
  explicit avg_life_scope(cmop deal)
      : deal_(deal), top_(cm_thread_get_matriarch_cmop(deal)),
        had_shifted_(top_ && top_->shifted_pool_mbp), saved_switch_(deal->include_prepaypenalty) {
    deal->include_prepaypenalty = kLockoutsIgnored;
    block_ = cmo_temp_mb_alloc(deal);
  }
  ~avg_life_scope() {
    if (block_) cmo_mb_free_record(deal_, &block_);
    if (top_ && !had_shifted_ && top_->shifted_pool_mbp)
      cmo_mb_free_record(top_, &top_->shifted_pool_mbp);
    deal_->include_prepaypenalty = saved_switch_;
  }
  // A copy would free the same block twice and put the switch back twice.
  avg_life_scope(const avg_life_scope &) = delete;
  avg_life_scope &operator=(const avg_life_scope &) = delete;
  mb *block() const { return block_; }

private:
  cmop deal_;
  cmop top_;
  bool had_shifted_;
  int32_t saved_switch_;
  mb *block_ = nullptr;
};

// The pool as a block of scheduled flows only.
void convert(cmop deal, pool *pip, mb *block) {
  cm_pi_to_mbs(deal, pip, block);
  mb_head &h = block->hd;
  // The resets follow the general conversion so that they overwrite what it left in these fields.
  h.mb_ncoupvec = 0;
  if (pip->pi_armp) cmo_pi_to_mbs_arm(deal, pip, block, 1, 0);
  h.mb_nppterms = 0;
  if (pip->pi_ymp) cm_pi_to_mbs_ym(deal, pip, block);
  h.mb_prp_type = 0;
  h.mb_def_type = 0;
  h.mb_pay_freq = kMonthly;
  const int32_t pool_day = pip->pi_loanattrp ? pip->pi_loanattrp->la_payday : 0;
  h.mb_delay_days = static_cast<int16_t>(cm_cdotest_delay_days(pool_day, deal->clock.coll_payday));
  h.mb_ready = 1;
}

double average_life(cmop deal, int32_t groupno, int include_np) {
  avg_life_scope scope(deal);
  mb *block = scope.block();
  // Without a block the result is 0.0, and the scope still puts the switch back.
  if (!block) return 0.0;
  double s = 0.0, w = 0.0;
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    if (skip_asset_for_cdo_test(deal, pip, groupno, include_np)) continue;
    if (pip->pi_category == CMO_POOL_CAT_REMIC) continue;
    // Set before the conversion, which builds the block from this pool. Skipped pools never get
    // here and keep their balance.
    pip->pi_curbal = cm_cdotest_balance(pip);
    convert(deal, pip, block);
    const double balance = block->hd.mb_balance;
    const double life = cmbs__wal(block, 1, 0);
    // Lives of 2 and 4 years on balances of 100 and 300 give (200 + 1200) / 400 = 3.5.
    s += life * balance;
    w += balance;
  }
  return w > 0.0 ? s / w : 0.0;
}

} // namespace

int32_t cm_cdotest_delay_days(int32_t pool_day, int32_t deal_day) {
  const int32_t d = pool_day > 0 ? pool_day : 1;
  // Counts from the deal's day to the pool's next one in 30-day months: pool day 15 and deal day
  // 25 give 20, the reverse gives 10, equal days give 0.
  return d < deal_day ? d + kDaysInMonth - deal_day : d - deal_day;
}

double cm_cdotest_calc_avg_life(cmop deal, int32_t groupno, int include_np) {
  double result = 0.0;
  // The result is assigned only once average_life returns, so a computation broken off by an error
  // leaves it at 0.0.
  cm_with_error_frame(
      deal, [&] { result = average_life(deal, groupno, include_np); }, [] {});
  return result;
}
