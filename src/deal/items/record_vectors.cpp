// Number-to-record vectors of the deal.
#include "deal/items/record_vectors.h"

#include "deal/record/deal_alloc.h"

void make_vschedules(cmop deal) {
  cmo_items &it = deal->items;
  cmo_release(deal, it.cmo_vschedules);
  if (it.n_schedules < 0) return;
  it.cmo_vschedules = cmo_alloc_vector<schedp>(deal, int64_t{it.n_schedules} + 1);
  if (!it.cmo_vschedules) return;
  it.cmo_vschedules[0] = nullptr;
  int32_t k = 1;
  for (schedp s = it.schedules; s && k <= it.n_schedules; s = s->s_next) it.cmo_vschedules[k++] = s;
  for (; k <= it.n_schedules; ++k) it.cmo_vschedules[k] = nullptr;
}
