// The deal's bond calculator record over the deal's bond-data work vectors.
// The deal headers come first: a business-day enum among them has a member named like the
// bond calculator's BD_NONE macro.
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

#include "analytics/bondpools/deal_bond_record.h"

#include "api/ocmo_bond.h"

namespace {

template <class T> T *vect(cmobd *w, int i) { return static_cast<T *>(w->v[i]); }

// The work record's vectors in the order of their integer flags (2, 6, 9 and 16 hold dates).
void point_at(bd *b, cmobd *w, int32_t capacity) {
  b->bd_coupons = vect<double>(w, 0);
  b->bd_reinvest_rates = vect<double>(w, 1);
  b->bd_pik_dates = vect<int32_t>(w, 2);
  b->bd_pik_coupons = vect<double>(w, 3);
  b->bd_pik_rates = vect<double>(w, 4);
  b->bd_cap_rates = vect<double>(w, 5);
  b->bd_partpaid_dates = vect<int32_t>(w, 6);
  b->bd_partpaid_amounts = vect<double>(w, 7);
  b->bd_sink_amounts = vect<double>(w, 8);
  b->bd_holidays = vect<int32_t>(w, 9);
  b->bd_index = vect<double>(w, 10);
  b->bd_margins = vect<double>(w, 11);
  b->bd_times = vect<double>(w, 12);
  b->bd_flows = vect<double>(w, 13);
  b->bd_principal = vect<double>(w, 14);
  b->bd_interest = vect<double>(w, 15);
  b->bd_pay_dates = vect<int32_t>(w, 16);
  b->bd_balance = nullptr;
  b->bd_capacity = capacity;
}

} // namespace

bd *cm_deal_bd(cmop deal) {
  const int32_t capacity = deal->vect_len + CMO_VECT_TAIL;
  const bool fresh = !deal->cmo_bd;
  if (fresh) deal->cmo_bd = cmo_alloc_record<bd>(deal);
  bd *b = deal->cmo_bd;
  if (!b) return nullptr;
  if (!fresh && b->bd_capacity == capacity && deal->bdp && deal->bdp->v[0]) return b;
  // The work vectors were sized when the deal's vectors were; the period capacity may have
  // grown since, so they are sized afresh whenever the record is (re)pointed at them.
  b->bd_capacity = 0; // until it points at vectors again
  if (deal->bdp) cmobd_free(deal, &deal->bdp);
  deal->bdp = cmobd_alloc(deal, deal->bdp);
  if (!deal->bdp || !deal->bdp->v[CMO_BD_NVECTS - 1]) return nullptr;
  point_at(b, deal->bdp, capacity);
  return b;
}
