// The look-up and creation of deal statistics by name.
#include "deal/items/dealstats.h"

#include "deal/record/deal.h"

// Walks the owning links rather than the nodes, so a failed search ends on the empty tail link,
// where the new statistic is attached without a special case for an empty list.
cmo_dealstat *cmo_name_to_dealstp(cmo *deal, std::unique_ptr<cmo_dealstat> *head,
                                  const char *name, int create, int32_t, int32_t) {
  std::unique_ptr<cmo_dealstat> *slot = head;
  for (; *slot; slot = &(*slot)->next)
    if ((*slot)->name == name) return slot->get();
  if (!create) return nullptr;
  *slot = std::make_unique<cmo_dealstat>();
  (*slot)->name = name;
  deal->hdr.dealstats_created = 1;
  return slot->get();
}
