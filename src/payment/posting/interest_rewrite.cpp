#include "payment/posting/interest_rewrite.h"

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/deal_items.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/block_coupons.h"
#include "payment/interest/interest_paid.h"
#include "payment/posting/record_writes.h"
#include "payment/posting/tranche_mapping.h"
#include "payment/writedowns/writedown_state.h"
#include "util/calendar.h"
#include "util/error_record.h"
#include "util/payday_date.h"

const char CMO_MSG_REWRITE_TR_INT_NEVER[] = "REWRITE_TR_INT: Should never be here!";

namespace {

constexpr double kBalance = 0.0005;

// The clock moved `back` periods back (the date keeps the deal clock's pay day of that period),
// and forward again however the rewrite ends.
struct clock_back {
  cmop deal;
  int32_t curper, curdate;
  clock_back(cmop d, int32_t back) : deal(d), curper(d->curper), curdate(d->curdate) {
    deal->curper -= back;
    deal->curdate = addmo_yyyymmdd(deal->curdate, -back);
    if (deal->clock.clock_info_kind != CMO_CLOCK_INFO_UNSET)
      deal->curdate = cm_date_with_payday(deal->curdate, cm_get_deal_paydd(deal, deal->curper));
  }
  ~clock_back() {
    deal->curper = curper;
    deal->curdate = curdate;
  }
  clock_back(const clock_back &) = delete;
  clock_back &operator=(const clock_back &) = delete;
};

// The block's capped coupon at its pay date in the month of curdate, with the need dates of that
// pay date (put back afterwards).
double coupon_at_paydate(cmop deal, blkp b) {
  cmo_clock &c = deal->clock;
  const int32_t date = c.idx_need_date, date2 = c.idx_need_date2, idx_curper = c.idx_curper;
  cm_set_blk_idx_need_dates(deal, b, deal->curdate);
  c.idx_curper = CMO_IDX_CURPER_DERIVE;
  const double rate = proceed_caps(deal, b, b->blk_curcpn, cm_get_coupon_val(deal, b, 0), 0);
  c.idx_need_date = date;
  c.idx_need_date2 = date2;
  c.idx_curper = idx_curper;
  return rate;
}

// A factor as a balance: times the block's original balance, the factor alone when that is 0.
double factor_balance(const block *b, double factor) {
  return b->blk_origbal < kBalance ? factor : factor * b->blk_origbal;
}

// The balance the block's interest of the period `back` periods before ran on: with the factor
// lagging more periods than that, the latest factor's; with it lagging exactly that, the second
// factor's; with less lag, the lagged balance.
double balance_back(cmop deal, const block *b, int32_t back) {
  const int32_t lag = cm_period_run(deal).posting.factor_lag;
  if (lag > back) return factor_balance(b, b->blk_factor);
  if (lag == back) return factor_balance(b, b->blk_upd_factor);
  return b->blk_lagged_bal;
}

} // namespace

int cm_first_int_rewrite_due(cmop deal, trp t) {
  const cmo_posting_fields &p = cm_period_run(deal).posting;
  return p.int_rewrite_flag == 1 && t->t_first_int_rewrite &&
         p.int_rewrite_mode < 2 &&
         deal->curper == deal->clock.startper && deal->curper == p.pre_start_per + 1 &&
         cm_posting_writes(deal, t) && !t->t_no_int_rewrite && !p.no_int_rewrite;
}

void rewrite_tr_int(cmop deal, trp t, int32_t back) {
  const cmo_posting_fields &p = cm_period_run(deal).posting;
  if (p.int_rewrite_flag != 1 || p.int_rewrite_mode >= 2 || back != 1)
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_REWRITE_TR_INT_NEVER);
  const clock_back clock(deal, back);
  double interest = 0.0;
  blkp last = nullptr;
  for (const trblk *n = t->t_blocks; n; n = n->next) {
    blkp b = cm_link_block(deal, n);
    if (!b) continue;
    last = b;
    const double months = b->blk_cur_freq > 1 ? b->blk_cur_freq : 1.0;
    interest += coupon_at_paydate(deal, b) * balance_back(deal, b, back) * n->int_share / 1200.0 *
                months;
  }
  if (last && !cm_block_int_per(deal, last, deal->curper)) interest = 0.0;
  rewrite_one_tranche_per(deal, t, CMO_REWRITE_INTEREST, interest, 0.0, 0);
}
