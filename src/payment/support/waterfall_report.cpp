// From-amounts of waterfall-report actions (see payment/support/waterfall_report.h).
#include "payment/support/waterfall_report.h"

#include "collateral/groups/coll_queries.h"
#include "deal/items/classes.h"
#include "deal/items/symvar_table.h"
#include "payment/enhancement/credit_availability.h"

namespace {

constexpr int32_t kCurrentAmounts = 16; // cm_credit_available: from the current amounts

double subaccount_value(cmop deal, int32_t n) {
  const symvar *v = cm_symvar_entry(deal, n);
  // A number without an entry counts as 0.0, which can therefore become the smallest value in a
  // list of positive balances.
  return v ? v->sv_value : 0.0;
}

// The smallest value among the listed sub-accounts; the first seeds it.
double smallest_subaccount(cmop deal, const wtrf *f) {
  // Needs a non-null list, which the caller has checked. Values 5, 3 and 7 give 3; seeding with
  // 0.0 instead would hide every positive minimum.
  double least = subaccount_value(deal, f->number);
  for (f = f->next; f; f = f->next) {
    const double v = subaccount_value(deal, f->number);
    if (v < least) least = v;
  }
  return least;
}

double item_amount(cmop deal, const wtrf *f) {
  switch (f->kind) {
  case CMO_WTRF_CLASS: {
    const auto *c = static_cast<const cmo_class *>(f->record);
    return c ? c->class_account : 0.0;
  }
  case CMO_WTRF_CREDIT:
    return cm_credit_available(deal, static_cast<const cmo_credit *>(f->record), kCurrentAmounts);
  case CMO_WTRF_GROUP:
    return f->number > 0 ? cm_grp_cash(deal, f->number, nullptr)
                         : deal->items.rules.run.cmo_deal_cash;
  default: return 0.0;
  }
}

} // namespace

double cm_calc_wtra_from_list(cmop deal, const wtrap *action) {
  const wtrf *first = action ? action->from_list : nullptr;
  if (!first) return 0.0;
  // The first item alone picks the method: after a sub-account, later items are read by number
  // whatever their kind, while in a summed list a later sub-account adds 0.0.
  if (first->kind == CMO_WTRF_SUBACCOUNT) return smallest_subaccount(deal, first);
  if (first->kind != CMO_WTRF_CLASS && first->kind != CMO_WTRF_CREDIT &&
      first->kind != CMO_WTRF_GROUP)
    return 0.0;
  double sum = 0.0;
  for (const wtrf *f = first; f; f = f->next) sum += item_amount(deal, f);
  return sum;
}

double *cm_wtr_period_entry(cmop deal, double *vector) {
  // With startper 3, period 5 maps to index 3 and period 2 to index 0; period 1 gives -1 and so no
  // entry.
  const int32_t i = deal->curper - deal->clock.startper + 1;
  return vector && i >= 0 ? &vector[i] : nullptr;
}

void cm_note_wtra_from_bal(cmop deal, const wtrap *action) {
  // Finding the entry first avoids working out the from-amount when there is nowhere to keep it.
  double *entry = action ? cm_wtr_period_entry(deal, action->from_bals) : nullptr;
  if (!entry) return;
  const double from = cm_calc_wtra_from_list(deal, action);
  // Keeps the period's peak: 100 followed by 80 leaves 100, and a NaN amount fails the comparison
  // and changes nothing.
  if (from > *entry) *entry = from;
}

void cm_add_wtr_amount(cmop deal, const wtrap *action, double amount) {
  // Amounts accumulate, so payments of 40 and 25 in one period add 65 to the entry.
  if (double *entry = action ? cm_wtr_period_entry(deal, action->amounts) : nullptr)
    *entry += amount;
}
