/*
 * Keeps two optional per-period vectors in the deal's statistics fields, each behind its own
 * switch. Both public functions find switch and vector through slot_of, and a block must be
 * switched on before values put into it are kept.
 */
#include "analytics/stats/aux_vects.h"

namespace {

struct aux_slot {
  int8_t *keep;
  std::vector<double> *values;
};

bool slot_of(cmop deal, int32_t which, aux_slot *slot) {
  cmo_stats_fields &s = deal->stats;
  if (which == 0) *slot = {&s.stats_keep_df, &s.stats_vdf};
  else if (which == 1) *slot = {&s.stats_keep_index, &s.stats_vindex};
  else return false;
  return true;
}

} // namespace

double *cm_setup_stats_calc_aux_vects(cmop deal, int32_t which, int32_t mode) {
  aux_slot slot{};
  if (!slot_of(deal, which, &slot)) return nullptr;
  switch (mode) {
  case 1:
    *slot.keep = 1;
    // An existing block comes back with its old values, not zeroed again.
    if (slot.values->empty()) slot.values->assign(CMO_STATS_AUX_NVALS, 0.0);
    return slot.values->data();
  case 0:
    *slot.keep = 0;
    return nullptr;
  case 2:
    *slot.keep = 0;
    // Swapping with an empty vector releases the memory, so pointers handed out earlier become
    // invalid.
    std::vector<double>().swap(*slot.values);
    return nullptr;
  default:
    return nullptr;
  }
}

void cm_stats_aux_put(cmop deal, int32_t which, int32_t i, double value) {
  aux_slot slot{};
  if (!slot_of(deal, which, &slot) || !*slot.keep) return;
  if (i < 0 || i >= static_cast<int32_t>(slot.values->size())) return;
  (*slot.values)[static_cast<size_t>(i)] = value;
}
