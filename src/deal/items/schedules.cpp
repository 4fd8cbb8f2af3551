// The release of the deal's schedules (see deal/items/schedules.h).
#include "deal/items/schedules.h"

#include "deal/record/deal_alloc.h"

void cm_free_schedules(cmop deal) {
  cmo_items &it = deal->items;
  while (schedp s = it.schedules) {
    it.schedules = s->s_next;
    cmo_free_record(deal, s);
  }
  it.n_schedules = 0;
  cmo_release(deal, it.cmo_vschedules);
}
