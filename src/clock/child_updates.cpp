// Update dates of child deals (see clock/child_updates.h).
#include "clock/child_updates.h"

#include <algorithm>

#include "clock/child_clock.h"
#include "clock/deal_clock.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal_alloc.h"
#include "util/calendar.h"

namespace {

int32_t first_of_month(int32_t date) { return date / 100 * 100 + 1; }

// The date of the month on the day, moved to the month's last day when the month is shorter.
int32_t on_day(int32_t date, int32_t day) { return conv_to_valid_yyyymmdd(date / 100 * 100 + day); }

} // namespace

// Stores the offset in the deal's reference record, where cm_diff_curper_runtime reads it back
// without recomputing it. Without a record nothing is kept, and the reader returns 0, the same as
// for a zero offset.
void cm_keep_child_curper_offset(cmop deal, cmop child) {
  cmo_dealref *record = cm_find_dealref(deal, child->deal_name.c_str());
  if (record) record->dr_curper_offset = cmo_diff_curper_to_child(deal, child);
}

int32_t cm_diff_curper_runtime(cmop deal, cmop child) {
  const cmo_dealref *record = cm_find_dealref(deal, child->deal_name.c_str());
  return record ? record->dr_curper_offset : 0;
}

// Gives the latest date on the day that is not after the anchor: the first one strictly after it,
// less a month. Anchor 20240115 with day 25 gives 20240125, then 20231225. An unknown name falls
// back to the deal itself.
int32_t cm_parent_anchor_date_to_child_paydate(cmop deal, const char *pnum, int32_t day) {
  const cmop named = pnum ? cm_find_tree_deal(deal, pnum) : nullptr;
  const int32_t anchor = (named ? named : deal)->clock.curper_anchor_date;
  if (!anchor) return 0;
  int32_t next = on_day(anchor, day);
  if (next <= anchor) next = on_day(addmo_yyyymmdd(first_of_month(anchor), 1), day);
  // Stepping from the first of the month and setting the day again keeps day 31 from shrinking:
  // 20240229 goes back to 20240131, not 20240129.
  return on_day(addmo_yyyymmdd(first_of_month(next), -1), day);
}

int32_t cm_child_required_use_hist_from_parent_cutoff_date(cmop child, cmop parent,
                                                           int32_t base_cdu_date) {
  const int32_t cutoff = parent->hdr.cutoff_date;
  if (!cutoff) return 0;
  const int32_t child_month = cm_cdu_date_parent_to_child(parent, child, first_of_month(cutoff));
  return modiff_yyyymmdd(base_cdu_date, child_month);
}

int32_t cm_determine_child_adj_settle_date(cmop deal, const cmo_dealref *, cmop child,
                                           int32_t date) {
  const cmo_clock &c = deal->clock;
  const int32_t settle_per = c.settle_per ? c.settle_per : c.startper;
  const int32_t child_per = settle_per + cmo_diff_curper_to_child(deal, child);
  // Caps the date at the child's pay date one period before settlement: settlement period 10 with
  // offset 3 is child period 13, so period 12 sets the cap.
  return std::min(date, cm_curper_to_deal_paydate(child, child_per - 1));
}

int32_t cm_determine_child_use_hist(cmop child, cmop deal, const cmo_dealref *, int32_t date,
                                    int32_t *earliest) {
  const int32_t from_cutoff = cm_child_required_use_hist_from_parent_cutoff_date(child, deal, date);
  const int32_t child_months = std::max(child->clock.clock_months, 1);
  // Rescales the deal's history by the two period lengths: 4 periods of 3 months become 12 for a
  // monthly child. The floors of 1 keep an unset length from zeroing the product or dividing by
  // zero.
  const int32_t own = deal->use_hist * std::max(deal->clock.clock_months, 1) / child_months;
  const int32_t months = std::max({from_cutoff, own, 0});
  if (earliest) *earliest = addmo_yyyymmdd(first_of_month(date), -months);
  return months;
}

// The mark is only ever set here, so a later call with an older date still returns it.
int32_t cm_mark_child_stale_cdu(cmop child, int32_t cdu_date) {
  if (child->clock.latest_cdu_date < first_of_month(cdu_date)) child->clock.stale_cdu = 1;
  return child->clock.stale_cdu;
}

int32_t cm_child_cduyymm_required(cmop deal, int32_t **list, int32_t parent_date,
                                  const char *child_name, int32_t, int32_t) {
  *list = nullptr;
  const cmop child = cm_find_tree_deal(deal, child_name);
  if (!child) {
    cm_not_supported(deal, "Opening the child deal", child_name);
    return 0;
  }
  const int32_t month = cm_cdu_date_parent_to_child(deal, child, first_of_month(parent_date));
  int32_t *months = cmo_alloc_vector<int32_t>(deal, 1);
  if (!months) return 0;
  months[0] = month;
  // Besides filling the list, the call may mark the child stale for the required month.
  cm_mark_child_stale_cdu(child, month);
  *list = months;
  return 1;
}
