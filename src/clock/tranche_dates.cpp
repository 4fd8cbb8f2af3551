// Tranche pay dates on the deal clock (see clock/tranche_dates.h).
#include "clock/tranche_dates.h"

#include <algorithm>
#include <cstdint>

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"
#include "util/business_days.h"
#include "util/calendar.h"

namespace {

// Deals whose name begins "BDC#" (bond deals) pay every block on the deal pay date's day.
constexpr int8_t kDealKindBond = 6;

// The period before the deal's month 1: month 1 is the first period of the run.
int32_t month_base(cmop deal) { return deal->clock.startper - 1; }

// The period before the first period after settlement.
int32_t settlement_base(cmop deal) { return deal->clock.settle_per - 1; }

bool is_tranche_number(cmop deal, int32_t trno) {
  return trno >= 0 && trno <= deal->items.cmo_ntranches;
}

// The block's pay date in the period: the period's pay month with the block's pay day, or for a
// bond deal the deal pay date itself, whose day becomes the block's pay day.
int32_t block_paydate(cmop deal, blkp blk, int32_t period) {
  if (deal->items.deal_name_kind == kDealKindBond) {
    const int32_t date = cm_curper_to_deal_paydate(deal, period);
    blk->b_payday = static_cast<uint8_t>(date % 100);
    return date;
  }
  // The pay month is taken before any business-day roll of the deal pay date, so that a deal
  // date rolled into the next month does not carry the block's day with it.
  const int32_t month = cm_curper_to_deal_paymonth(deal, period);
  return conv_to_valid_yyyymmdd(month / 100 * 100 + cm_get_block_paydd(deal, blk, period));
}

} // namespace

trp cm_tr_lookup(cmop deal, int32_t trno) {
  if (!is_tranche_number(deal, trno)) {
    cm_tranche_errdieno(deal, trno);
    return nullptr;
  }
  return cmo_trancheno_p(deal, trno);
}

blkp cm_tr_first_block(cmop deal, trp tranche) {
  const trblk *link = tranche->t_blocks;
  if (!link) return nullptr;
  if (link->blk) return link->blk;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_no == link->blk_no) return b;
  cm_block_errdieno(deal, link->blk_no);
  return nullptr;
}

int32_t cm_tr_coupdate(cmop deal, int32_t trno, int32_t k, int32_t no_adjust) {
  int32_t base = settlement_base(deal);
  blkp blk = nullptr;
  if (trno == -1) {
    base = month_base(deal);
  } else if (is_tranche_number(deal, trno)) {
    trp tranche = cm_tr_lookup(deal, trno);
    if (!tranche) return 0;
    base = tranche->t_settle_per - 1;
    blk = cm_tr_first_block(deal, tranche);
  }
  // Held to 32 bits: a caller's month far outside the deal's life gives no date, not a wrapped one.
  const auto period =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{base} + k, INT32_MIN, INT32_MAX));
  const int32_t unadjusted = blk ? block_paydate(deal, blk, period)
                                 : cm_curper_to_deal_paydate(deal, period);
  if (no_adjust) return unadjusted;
  const int32_t date = blk ? cm_adjust_block_bday(deal, blk, unadjusted) : unadjusted;
  return cmo_adjust_terminate_date(deal, date, unadjusted);
}

int32_t cmo_coupdate(cmop deal, int32_t k) { return cm_tr_coupdate(deal, -1, k, 0); }

int32_t cmo_adjust_terminate_date(cmop deal, int32_t date, int32_t unadjusted) {
  const int32_t terminate = deal->clock.terminate_date;
  if (terminate <= 0 || date <= terminate) return date;
  if (unadjusted / 100 > terminate / 100 &&
      (!cm_need_extend_deal_terminate_curper(deal, terminate) ||
       modiff_yyyymmdd(unadjusted, terminate) >= 2))
    return date;
  return terminate;
}
