// The pseudo tranches that the makers append behind a test's own tranche records: their names in
// list order, and their release (they are the deal's, the records before them the test's).
#pragma once

#include <string>
#include <vector>

#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"

// The names of the tranches after `last`, in list order.
inline std::vector<std::string> tranche_names_after(const tranche &last) {
  std::vector<std::string> out;
  for (trp t = last.t_next; t; t = t->t_next) out.push_back(cm_longname(&t->t_name));
  return out;
}

// Releases the tranches after `last` and the display order, and ends the list at `last`.
inline void free_tranches_after(cmop deal, tranche &last) {
  trp t = last.t_next;
  last.t_next = nullptr;
  while (t) {
    trp next = t->t_next;
    cmo_free_tranche(deal, &t);
    t = next;
  }
  cmo_release(deal, deal->blocks.cmo_vtranches_display_order);
}
