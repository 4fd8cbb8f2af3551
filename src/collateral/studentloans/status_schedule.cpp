// The status schedule of a student loan (see collateral/studentloans/status_schedule.h).
#include "collateral/studentloans/status_schedule.h"

#include <algorithm>

const stl_status_change *cm_get_cur_stchgp(cmop, const wstl &w, int32_t period) {
  // The transfer entry carries the period before the transfers start, so the strict comparison
  // puts it in force from the starting period itself, and the parsed entries no longer matter from
  // then on.
  if (w.wstl_tsf_state == 2 && w.wstl_tsf_chg && period > w.wstl_tsf_chg->period)
    return w.wstl_tsf_chg.get();
  const stl_status_change *in_force = nullptr;
  for (const stl_status_change *e = w.status_changes; e; e = e->next) {
    // Stopping at the first entry not yet reached relies on the list being in period order. With
    // an entry at 5 and a shift of 2, periods up to 7 keep the previous entry and 8 is the first
    // under the new one.
    if (period <= e->period + w.wstl_shift) return in_force;
    in_force = e;
  }
  return in_force;
}

int32_t cm_non_repay_status_with_payment(cmop deal, const pool *, const pistl &stl, const wstl &,
                                         int32_t status) {
  if (deal && deal->settings.stl_nonrepay_never_pays) return 0;
  // This test comes before the deferral tests, so a minimum payment counts as paying even where
  // both interest and principal are deferred.
  if (stl.pistl_minpmt_amt[status] > 0) return 1;
  if (!stl.pistl_int_defer[status] && !stl.pistl_isp) return 1;
  if (stl.pistl_prn_defer[status]) return 0;
  return 1;
}

namespace {

bool pays(cmop deal, const pool *pip, const pistl &stl, const wstl &w, int32_t status) {
  return cm_stl_paying_status(status) || cm_non_repay_status_with_payment(deal, pip, stl, w, status);
}

} // namespace

int32_t cm_count_n_month_payments_made(cmop deal, const pool *pip, const pistl &stl,
                                       const wstl &w, int32_t from, int32_t to) {
  // The walk starts with the loan's own status at period 0, ahead of the parsed entries.
  int32_t status = stl.pistl_status;
  int32_t start = 0;
  const stl_status_change *next = w.status_changes;
  int32_t months = 0;
  while (start < to) {
    const int32_t end = next ? std::min(next->period, to) : to;
    // Each stretch is clipped to the span, and the floor of 0 drops one that ends before from. For
    // from 3, to 12 and a non-paying loan with a REPAY entry at 5, the count is 7.
    if (pays(deal, pip, stl, w, status)) months += std::max(0, end - std::max(start, from));
    if (!next) break;
    status = next->status;
    start = next->period;
    next = next->next;
  }
  return months;
}
