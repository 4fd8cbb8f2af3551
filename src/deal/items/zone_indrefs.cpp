// Zone lists of index references.
#include "deal/items/zone_indrefs.h"

#include "deal/items/int_sets.h"
#include "deal/record/deal.h"

// Collects the index references of a zone in the deal's current list and folds them into the
// enclosing zone's list when the zone closes. The frame class moves the outer list aside and
// restores it, merged after close() or unchanged when the scope is left without it.
void cm_free_indref_list(cmo *, indref_list *list) {
  // Swapping with a fresh vector gives the storage back, which clear() need not do.
  if (list) indref_list().swap(*list);
}

void cm_free_temp_zone_indrefp(cmo *deal) { cm_free_indref_list(deal, &deal->cmo_indrefs); }

void cm_set_zone_indref(cmo *deal, int32_t index, int32_t subname_flag, int32_t lag_code) {
  if (index < 0) return;
  for (indref &r : deal->cmo_indrefs) {
    if (r.index != index) continue;
    if (subname_flag == 1) r.subname_flag = 1;
    r.lag_code = lag_code;
    return;
  }
  deal->cmo_indrefs.push_back({index, subname_flag == 1 ? 1 : 0, lag_code});
}

void cm_append_zone_indref(cmo *deal, indref_list kept) {
  // The collected list is moved out first because cm_set_zone_indref writes to the deal's current
  // list. Keeping {5} and merging {7, 5} gives {5, 7}, with 5 taking the later lag code.
  indref_list collected = std::move(deal->cmo_indrefs);
  deal->cmo_indrefs = std::move(kept);
  for (const indref &r : collected) cm_set_zone_indref(deal, r.index, r.subname_flag, r.lag_code);
}

int32_t cmo_check_zone_index_dependency(cmo *deal, int32_t **vector, int32_t *count) {
  int32_t first = -1;
  for (const indref &r : deal->cmo_indrefs) {
    if (first < 0) first = r.index;
    if (r.index >= 0) cmo_add_int_to_vector(deal, r.index, vector, count, 1);
  }
  return first;
}

cmo_zone_indref_frame::cmo_zone_indref_frame(cmo *deal)
    : deal_(deal), kept_(std::move(deal->cmo_indrefs)), kept_switch_(deal->cmo_collect_indrefs) {
  deal->cmo_indrefs.clear();
  deal->cmo_collect_indrefs = 1;
}

cmo_zone_indref_frame::~cmo_zone_indref_frame() {
  if (!open_) return;
  cm_free_temp_zone_indrefp(deal_);
  deal_->cmo_indrefs = std::move(kept_);
  deal_->cmo_collect_indrefs = kept_switch_;
}

void cmo_zone_indref_frame::close() {
  if (!open_) return;
  // Marks the frame done so that the destructor does not put back the list moved out below.
  open_ = false;
  cm_append_zone_indref(deal_, std::move(kept_));
  deal_->cmo_collect_indrefs = kept_switch_;
}
