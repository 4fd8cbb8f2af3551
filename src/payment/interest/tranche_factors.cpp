// The per-tranche factor in force for a tranche.
#include "payment/interest/tranche_factors.h"

std::span<const double> cm_tr_factor_in_use(const cmo *deal) {
  const cmo_store_fields &s = deal->store;
  const int32_t k = s.tr_factor_scen;
  // The slot is looked up on every read, not kept as a pointer: a later set-up replaces or frees
  // the scenario's record.
  if (k >= 0 && k < static_cast<int32_t>(s.v_scen_dskiop.size()) && s.v_scen_dskiop[k])
    return s.v_scen_dskiop[k]->scen_tr_factor;
  return s.tr_factor;
}

double cm_tr_factor(const cmo *deal, int32_t trno) {
  if (!deal->store.tr_factor_on) return 1.0;
  const std::span<const double> v = cm_tr_factor_in_use(deal);
  if (trno < 0 || static_cast<size_t>(trno) >= v.size()) return 1.0;
  return v[static_cast<size_t>(trno)];
}
