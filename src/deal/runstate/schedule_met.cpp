// The schedule-met test and forward settlement (see deal/runstate/schedule_met.h).
#include "deal/runstate/schedule_met.h"

#include <algorithm>
#include <cmath>

#include "clock/clock_setup.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/items/lookups.h"
#include "deal/items/payrules.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

namespace {

constexpr const char *kInvalidTypeMsg = "CHECK_AGAINST_SCHED: Invalid type";
constexpr const char *kBondPriceMsg = "BOND__PRICE: bond prices are not supported yet";

// An exact marker rather than an amount: a schedule value equal to it in a tested period ends the
// comparison as not met.
constexpr double kEndOfSchedule = 9999999.0;
constexpr double kTolerance = 25.0;

// Argument codes of the walk.
constexpr int32_t kEndOfGroup = 9603;
constexpr int32_t kFirstKeywordWithValue = 9617;
constexpr int32_t kLastKeywordWithValue = 9619;
constexpr int32_t kSkipA = 9621;
constexpr int32_t kSkipB = 9622;
// Pay types (pay_list codes) that apply a schedule.
constexpr int32_t kConstantRatio = 0, kAccrue = 1, kSequential = 2;

constexpr int32_t kBdcDealKind = 6;

// Holds the deal clock's position and puts it back on every way out.
class clock_saver {
public:
  // Must be constructed before the walk resets the clock, since it records the position found at
  // that moment.
  explicit clock_saver(cmop deal)
      : deal_(deal), curper_(deal->curper), curdate_(deal->curdate),
        collatper_(deal->clock.collatper) {}
  ~clock_saver() {
    deal_->curper = curper_;
    deal_->curdate = curdate_;
    deal_->clock.collatper = collatper_;
  }
  // A copy would write the saved position back a second time when it is destroyed.
  clock_saver(const clock_saver &) = delete;
  clock_saver &operator=(const clock_saver &) = delete;

private:
  cmop deal_;
  int32_t curper_, curdate_, collatper_;
};

// A block listed for the tranche with a zero principal share does not count as a match.
bool block_of_tranche(const trp t, int32_t blockno) {
  for (const trblk *l = t->t_blocks; l; l = l->next)
    if (l->blk_no == blockno && l->prin_share > 0.0) return true;
  return false;
}

} // namespace

// The head of the list holds the schedule number and the later items hold blocks and keywords. The
// cursor is cleared first, so a caller looping on it stops unless an end-of-group marker sets it
// to the item after the marker.
schedp sch_of_block_in_list(cmop deal, trp tranche, cmo_arg_cursor *cursor) {
  const prap *list = cursor->list;
  const prap *item = cursor->item;
  cursor->item = nullptr;
  const int32_t sched_no = list ? list->pra_code : 0;
  if (sched_no < 1) return nullptr;
  while (item) {
    const int32_t kind = item->pra_code;
    if (kind == kEndOfGroup) {
      cursor->item = item->pra_next;
      return nullptr;
    }
    // These keywords carry their value in the next item, so both are stepped over; otherwise the
    // value could be taken for a block number.
    if (kind >= kFirstKeywordWithValue && kind <= kLastKeywordWithValue) {
      item = item->pra_next ? item->pra_next->pra_next : nullptr;
      continue;
    }
    if (kind != kSkipA && kind != kSkipB && block_of_tranche(tranche, kind)) {
      if (sched_no > deal->items.n_schedules) {
        cm_sched_errdieno(deal, sched_no);
        return nullptr;
      }
      return cmo_schedno_p(deal, sched_no);
    }
    item = item->pra_next;
  }
  return nullptr;
}

// Returns 1 when a tested period misses the schedule and 2 when none does, which includes the case
// where no period is tested.
int32_t check_against_sched_values(cmop deal, int32_t kind,
                                   const std::function<double(int32_t date)> &value_at,
                                   const double *vprincipal, trp tranche) {
  const clock_saver saved(deal);
  cm_date0(deal);
  const int32_t last = std::min(tranche->t_n_cf_pers, deal->clock.endper);
  double previous = 0.0;
  for (; deal->curper <= last; cm_next_month(deal)) {
    const double v = value_at(deal->curdate);
    // Index into the principal vector: with t_settle_per 3, period 3 gives 1, and periods before
    // it give 0 or less and are not tested.
    const int32_t k = deal->curper - (tranche->t_settle_per - 1);
    if (deal->curper >= deal->clock.startper && k > 0) {
      if (v == kEndOfSchedule) return 1;
      double amount;
      // Kind 9150 holds balances, so the amount due is the drop since the last period: 1000 then
      // 900 gives 100, and a payment of 80 passes because 20 is within the tolerance. Kind 9151
      // scales the drop by t_ref_bal, and 9152 is the amount itself.
      if (kind == 9150) amount = previous - v;
      else if (kind == 9151) amount = (previous - v) * tranche->t_ref_bal;
      else if (kind == 9152) amount = v;
      else return cm_errdie(deal, 0, nullptr, kInvalidTypeMsg, "", ""), 1;
      const double paid = vprincipal ? vprincipal[k] : 0.0;
      if (std::fabs(amount - paid) > kTolerance) return 1;
    }
    // Also kept for untested periods, so the first tested one has a value to subtract from.
    previous = v;
  }
  return 2;
}

int32_t check_against_sched(cmop deal, schedp sched, const double *vprincipal, trp tranche) {
  sched->s_lookup = 0;
  return check_against_sched_values(
      deal, sched->s_kind, [&](int32_t date) { return cm_schedule_val(deal, sched, date, 1); },
      vprincipal, tranche);
}

// Returns 0 when the tranche is unknown or no schedule applies to it; otherwise the first schedule
// found in rule order decides alone.
int32_t cm_trpac_sched_met(cmop deal, int32_t trno) {
  trp tranche = nullptr;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == trno) tranche = t;
  if (!tranche) {
    cm_tranche_errdieno(deal, trno);
    return 0;
  }
  for (const paysect *sec = deal->items.rules.main; sec; sec = sec->ps_next)
    for (const payrule *block = sec->ps_blocks; block; block = block->pb_next)
      for (const prp *pay = block->pb_pay; pay; pay = pay->pr_next) {
        if (pay->pr_subtype != kConstantRatio && pay->pr_subtype != kAccrue &&
            pay->pr_subtype != kSequential)
          continue;
        for (int32_t a = 0; a < pay->pr_nsegs; ++a) {
          const prap *head = pay->pr_segs[a];
          cmo_arg_cursor cursor{head, head ? head->pra_next : nullptr};
          while (cursor.item) {
            if (schedp s = sch_of_block_in_list(deal, tranche, &cursor)) {
              const mb *util = cm_thread_get_util_mbp(deal);
              return check_against_sched(deal, s, util ? util->mb_vprincipal : nullptr, tranche);
            }
          }
        }
      }
  return 0;
}

// The bond record of a "BDC#" deal is repriced by the bond calculator, which is not built yet.
int32_t cmo_forward_settle_date(cmop deal, int32_t date) {
  cmo_items &it = deal->items;
  // An earlier date is raised to settle_date_deal, and the deal is resettled only if the result
  // reaches settle_date_parsed.
  if (date < it.settle_date_deal) date = it.settle_date_deal;
  if (date >= it.settle_date_parsed) {
    deal->settle_date = date;
    cm_reset_settle_info(deal);
    if (it.deal_name_kind == kBdcDealKind) cm_errdie(deal, 0, nullptr, kBondPriceMsg, "", "");
  }
  return deal->clock.cdu_months_after_base;
}
