// The tranche a tranche request names.
#include "api/addlinfo/tranche_input.h"

#include <algorithm>

#include "api/addlinfo/addl_info_results.h"
#include "deal/items/lookups.h"

// Turns a request's tranche number into the tranche itself, and an update date into the index for
// per-update tranche marks. A number in range that still finds no tranche fails the request too,
// so callers need only test for null.
trp cm_addlinfo_tranche(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const cmo_items &items = deal->items;
  trp t = nullptr;
  if (no >= 0 && no <= items.cmo_ntranches)
    t = items.cmo_vtranches && no <= items.cmo_nvtranches ? items.cmo_vtranches[no]
                                                          : cmo_trancheno_p(deal, no);
  if (!t) cm_addlinfo_fail(deal, info, CM_ADDLINFO_MSG_TRNUM, no);
  return t;
}

int32_t cm_addlinfo_history_entry(const cmo_clock &clock, int32_t date) {
  const auto &dates = clock.hist_cdu_dates;
  const auto at = std::find(dates.begin(), dates.end(), date);
  if (at != dates.end()) return static_cast<int32_t>(at - dates.begin());
  return date == clock.latest_cdu_date ? static_cast<int32_t>(dates.size()) : -1;
}

int32_t cm_addlinfo_cdu_dist_mark(cmop deal, const tranche &t) {
  const cmo_clock &clock = deal->clock;
  // With three earlier months, the latest update is entry 3, so its mark is read only if
  // t_nhist_entries is at least 4.
  const int32_t e =
      cm_addlinfo_history_entry(clock, std::min(clock.cur_cdu_date, clock.latest_cdu_date));
  return e >= 0 && t.t_hist_dist && e < t.t_nhist_entries ? t.t_hist_dist[e] : 0;
}
