// The reported-history store of a tranche (see clock/reported_history.h).
#include "clock/reported_history.h"

#include <algorithm>

#include "clock/tranche_dates.h"
#include "deal/items/tranche_id_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/tranche_store_fields.h"

namespace {

// An entry with nothing reported.
void reset_entry(cmo_hist_reported &e) {
  std::fill(std::begin(e.vals), std::end(e.vals), CMO_NOT_REPORTED);
  e.pmt_date = 0.0;
}

// Grows the store to hold the period; false when the growth fails and the context returns.
bool reach_period(cmop deal, trp t, int32_t period) {
  if (period < t->t_nhist_vreported) return true;
  const int32_t n = std::max(period + 1, 2 * t->t_nhist_vreported);
  cmo_hist_reported *grown = cmo_alloc_vector<cmo_hist_reported>(deal, n);
  if (!grown) return false;
  std::copy(t->t_hist_vreported, t->t_hist_vreported + t->t_nhist_vreported, grown);
  for (int32_t i = t->t_nhist_vreported; i < n; ++i) reset_entry(grown[i]);
  cmo_release(deal, t->t_hist_vreported);
  t->t_hist_vreported = grown;
  t->t_nhist_vreported = n;
  return true;
}

// The date an entry stands for: its own, or the tranche's coupon date of the period.
double effective_date(cmop deal, trp t, int32_t period, double date) {
  if (date != 0.0 && date != CMO_NOT_REPORTED) return date;
  return cm_tr_coupdate(deal, t->t_trno, period - (t->t_settle_per - 1), 1);
}

void set_values(cmo_hist_reported &e, const double values[6]) {
  std::copy(values, values + 5, e.vals);
  e.pmt_date = values[5];
}

} // namespace

namespace {

// Grows the tranche's history entries to one per history month and one for the latest update,
// keeping those it holds; each entry has its saved period record, zero until saved.
void reach_hist_entries(cmop deal, trp t) {
  const int32_t n = static_cast<int32_t>(deal->clock.hist_cdu_dates.size()) + 1;
  if (n <= t->t_nhist_entries) return;
  double *bals = cmo_alloc_vector<double>(deal, 3 * static_cast<int64_t>(n));
  uint8_t *dist = bals ? cmo_alloc_vector<uint8_t>(deal, n) : nullptr;
  if (!dist) {
    cmo_release(deal, bals);
    return;
  }
  if (t->t_hist_bals) std::copy(t->t_hist_bals, t->t_hist_bals + 3 * t->t_nhist_entries, bals);
  if (t->t_hist_dist) std::copy(t->t_hist_dist, t->t_hist_dist + t->t_nhist_entries, dist);
  cmo_release(deal, t->t_hist_bals);
  cmo_release(deal, t->t_hist_dist);
  t->t_hist_bals = bals;
  t->t_hist_dist = dist;
  t->t_nhist_entries = n;
  t->t_hist_recs.resize(static_cast<size_t>(n) * CMO_DSKIO_NFLDS, 0.0);
}

} // namespace

void cm_alloc_hist_pmts(cmop deal, trp t) {
  reach_hist_entries(deal, t);
  if (t->t_hist_vreported) return;
  cmo_hist_reported *v = cmo_alloc_vector<cmo_hist_reported>(deal, 1);
  if (!v) return;
  reset_entry(v[0]);
  t->t_hist_vreported = v;
  t->t_nhist_vreported = 1;
}

void cm_fill_t_hist_vreported(cmop deal, trp t, int32_t period, const double values[6],
                              int additional) {
  if (!t->t_hist_vreported || period < 0 || !reach_period(deal, t, period)) return;
  cmo_hist_reported &head = t->t_hist_vreported[period];
  if (!additional) {
    set_values(head, values);
    return;
  }
  cmo_hist_reported *last = &head;
  while (last->prev) last = last->prev;
  if (effective_date(deal, t, period, values[5]) >=
      effective_date(deal, t, period, last->pmt_date))
    return;
  cmo_hist_reported *e = cmo_alloc_record<cmo_hist_reported>(deal);
  if (!e) return;
  set_values(*e, values);
  last->prev = e;
}
