// Every tranche's stored period records of a run from one period to the run's last, in tranche
// order, all fields of each: what two runs that must pay alike are compared by.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"
#include "deal/record/tranche_store_fields.h"
#include "payment/interest/tranche_store.h"

inline std::vector<double> stored_records_from(cmop deal, int32_t first) {
  std::vector<double> all;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    for (int32_t p = first; p <= deal->clock.endper; ++p) {
      cm_read_tranche_extended(deal, t->t_trno, p, 1.0, 0);
      all.insert(all.end(), deal->store.dskio_rec, deal->store.dskio_rec + CMO_DSKIO_NFLDS);
    }
  return all;
}
