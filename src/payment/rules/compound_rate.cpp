// The rate of a block's SHORTFALL_COMPOUND_RATE formula (see compound_rate.h).
#include "payment/rules/compound_rate.h"

#include "clock/block_dates.h"
#include "deal/errors/graded_errors.h"
#include "parser/front/expr_eval.h"
#include "payment/rules/debug_names.h"
#include "util/payday_date.h"

namespace {

constexpr int32_t kNegativeRateGrade = 10;
constexpr double kNegativeRateReported = -0.01;

// Moves the deal's two index need dates to the block's pay date of the current month for as
// long as it lives: the first when the deal's blocks pay less often than monthly or the block
// has not made its first payment yet, the second, the need date of the block's next interest
// pay date, when the deal uses index lags on such blocks.
struct block_idx_dates {
  cmop deal;
  int32_t need_date, need_date2;
  block_idx_dates(cmop d, blkp b)
      : deal(d), need_date(d->clock.idx_need_date), need_date2(d->clock.idx_need_date2) {
    cmo_clock &c = d->clock;
    const int32_t paydate = cm_date_with_payday(d->curdate, b->b_payday);
    if (c.max_block_freq > 1 || paydate <= b->b_first_paydate)
      c.idx_need_date = cm_blk_paydate_to_idx_need_date(d, b, paydate, 1, 0);
    if (d->items.uses_index_lags && c.max_block_freq > 1) {
      const int32_t next = cmo_blk_paydate_to_int_paydate(d, b, d->curdate, 1);
      c.idx_need_date2 =
          cm_blk_paydate_to_idx_need_date(d, b, cm_date_with_payday(next, b->b_payday), 0, 1);
    }
  }
  ~block_idx_dates() {
    deal->clock.idx_need_date = need_date;
    deal->clock.idx_need_date2 = need_date2;
  }
  block_idx_dates(const block_idx_dates &) = delete;
  block_idx_dates &operator=(const block_idx_dates &) = delete;
};

} // namespace

double cm_shortfall_compound_rate(cmop deal, blkp b, exprp formula) {
  double rate = 0.0;
  {
    block_idx_dates dates(deal, b);
    rate = cm_eval_expr(deal, formula);
  }
  if (rate < kNegativeRateReported)
    cm_graded_errdief(deal, kNegativeRateGrade,
                      "For deal %.200s tranche/block %s SHORTFALL_COMPOUND_RATE formula evaluates "
                      "to a negative value %.2f",
                      deal->deal_name.c_str(), dbgname_from_blkp(deal, b).c_str(), rate);
  return rate < 0.0 ? 0.0 : rate;
}
