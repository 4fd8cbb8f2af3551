// The clocks of a deal tree: period offsets, the direct-parent test, and dates carried from a
// parent deal to a child.
#include "clock/child_clock.h"

#include "clock/deal_clock.h"
#include "util/calendar.h"

int32_t cm_is_direct_parent_cmop(cmop a, cmop b) { return a && b && b->parent == a ? 1 : 0; }

// The month is looked up on b's clock: when a's anchor month is b's period 4, the offset is 3 and
// a's period 10 is b's period 13.
int32_t cm_diff_curper(cmop a, cmop b) {
  return cm_month_to_curper(b, a->clock.curper_anchor_date) - 1;
}

int32_t cmo_diff_curper_to_child(cmop parent, cmop child) { return cm_diff_curper(parent, child); }

int32_t cm_child_cdu_advanced_npers(cmop parent, cmop child) {
  return child->clock.startper - (cmo_diff_curper_to_child(parent, child) + parent->clock.startper);
}

cmop cm_find_tree_deal(cmop deal, const char *name) {
  // Starting at the top deal lets a child find its parent and siblings too; the first exact name
  // match wins.
  for (cmop d = deal->matriarch ? deal->matriarch : deal; d; d = d->next_in_tree)
    if (d->deal_name == name) return d;
  return nullptr;
}

int32_t cm_deal_paydate_to_child_paydate(cmop deal, int32_t paydate, const char *child_name,
                                         int32_t day, int32_t, int32_t) {
  cmop child = cm_find_tree_deal(deal, child_name);
  if (!child) return 0;
  const int32_t period = cm_deal_paydate_to_curper(deal, paydate) + cm_diff_curper(deal, child);
  if (day <= 0) return cm_curper_to_deal_paydate(child, period);
  // The given day may not exist in the month, such as day 31 in April, so the built date is made
  // valid.
  return conv_to_valid_yyyymmdd(cm_curper_to_deal_paymonth(child, period) / 100 * 100 + day);
}

int32_t cm_cdu_date_parent_to_child(cmop deal, cmop child, int32_t cdu_date) {
  // The period links the two calendars; the update date is then derived from the child's own pay
  // date.
  const int32_t period = cm_cdu_date_to_curper(deal, cdu_date) + cm_diff_curper(deal, child);
  return cm_deal_paydate_to_cdu_date(child, cm_curper_to_deal_paydate(child, period));
}
