// The ORIGBAL_REDUCED_TO entries in force at a date and at an update date.
#include "clock/origbal_schedule.h"

#include "clock/deal_clock.h"
#include "clock/tranche_balances.h"
#include "deal/record/deal_alloc.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "util/calendar.h"

pbbrp cm_get_pbbrp(cmop, blkp block, int32_t date) {
  pbbrp found = nullptr;
  if (!block) return found;
  // The entries are in increasing pay-date order (the parser refuses any other).
  for (pbbrp e = block->blk_pbbr_list; e && e->pbbr_date <= date; e = e->pbbr_next) found = e;
  return found;
}

namespace {

// The deal pay date of the current update, 0 when the deal has none.
int32_t current_update_paydate(cmop deal) {
  const int32_t cur = deal->clock.cur_cdu_date;
  return cur > 0 ? cm_cdu_date_to_deal_paydate(deal, cur) : 0;
}

// One month before the pay date, but not before the base update's pay date.
int32_t previous_paydate(cmop deal, int32_t paydate) {
  const int32_t prev = addmo_yyyymmdd(paydate, -1);
  const int32_t base = deal->clock.base_cdu_date;
  if (base <= 0) return prev;
  const int32_t base_paydate = cm_cdu_date_to_deal_paydate(deal, base);
  return prev < base_paydate ? base_paydate : prev;
}

} // namespace

void cm_apply_block_origbal_reduced_to(cmop deal, int32_t cdu_date, int32_t mode) {
  const int32_t paydate = cm_cdu_date_to_deal_paydate(deal, cdu_date);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (!b->blk_pbbr_list) continue;
    if (mode & CMO_PBBR_SET_CDU) {
      b->b_pbbr_cdu = cm_get_pbbrp(deal, b, paydate);
      b->b_pbbr_cdu_prev = cm_get_pbbrp(deal, b, previous_paydate(deal, paydate));
    }
    if ((mode & CMO_PBBR_SET_ORIGBAL) && !b->b_pbbr_applied) {
      b->b_pbbr_applied = cm_get_pbbrp(deal, b, paydate);
      if (b->b_pbbr_applied && b->b_pbbr_applied->pbbr_balance > 0.0)
        b->blk_origbal = b->b_pbbr_applied->pbbr_balance;
    }
  }
}

namespace {

// A copy of one entry: its dates, ratio and timing; the balance is the caller's.
pbbrp copy_entry(cmop deal, const pbbr &from) {
  pbbrp e = cmo_alloc_record<pbbr>(deal);
  if (!e) return nullptr;
  e->pbbr_date = from.pbbr_date;
  e->pbbr_effect_date = from.pbbr_effect_date;
  e->pbbr_ratio = from.pbbr_ratio;
  e->pbbr_timing = from.pbbr_timing;
  return e;
}

} // namespace

pbbrp cm_tr_pbbr_list(cmop deal, trp t) {
  if (t->t_pbbr_list) return t->t_pbbr_list;
  if (t->t_pbbr_kind != 1 || !t->t_blocks) return nullptr;
  const blkp b = cmo_link_blockp(deal, t->t_blocks);
  if (!b || !b->blk_pbbr_list) return nullptr;
  const pbbr &first = *b->blk_pbbr_list;
  pbbrp head = copy_entry(deal, first);
  if (!head) return nullptr;
  // The head stands for the tranche before any reduction: its balance is the tranche's original
  // balance at the update of the head's pay date, and it is in force from the start.
  const int32_t cdu = cm_deal_paydate_to_cdu_date(deal, first.pbbr_date);
  head->pbbr_balance = cm_get_tr_orig_bal(deal, t, 1, cdu, cdu, nullptr);
  head->pbbr_date = head->pbbr_effect_date = 0;
  t->t_pbbr_list = head;
  pbbrp tail = head;
  for (const pbbr *from = first.pbbr_next; from; from = from->pbbr_next) {
    pbbrp e = copy_entry(deal, *from);
    if (!e) break;
    e->pbbr_balance = head->pbbr_balance * from->pbbr_ratio;
    tail = tail->pbbr_next = e;
  }
  return head;
}

double cmo_get_blk_orig_bal(cmop deal, blkp b, int32_t reduced_base, int32_t ignore_creation,
                            int32_t date) {
  if (!ignore_creation && b->blk_creation_date > date) return 0.0;
  double base = b->blk_origbal;
  if (reduced_base) {
    const int32_t paydate = current_update_paydate(deal);
    if (const pbbrp e = paydate ? cm_get_pbbrp(deal, b, paydate) : nullptr) base = e->pbbr_balance;
  }
  return b->blk_factor_kw != 1.0 ? base * b->blk_factor_kw : base;
}

int32_t cm_tr_reduced_to_zero_start(cmop deal, trp t) {
  if (t->t_pbbr_kind != 1 || !t->t_blocks) return 0;
  const blkp b = cmo_link_blockp(deal, t->t_blocks);
  const int32_t paydate = current_update_paydate(deal);
  if (!b || !paydate) return 0;
  const pbbrp e = cm_get_pbbrp(deal, b, paydate);
  return e && e->pbbr_balance <= 0.0 ? 1 : 0;
}
