// Tranche credit support at open.
#include "api/handle/credit_support_seam.h"

#include "deal/errors/not_supported.h"
#include "deal/items/credit_support.h"

namespace {

constexpr int32_t kReasonOpen = 1;
constexpr int32_t kReasonLatestUpdate = 4;

// Credit support is modelled once the class credit model has made support records for the
// deal's blocks.
bool has_credit_model(const cmo *deal) { return !deal->credit_model.blocks.empty(); }

} // namespace

const cm_history_services ocmo_open_history_services = {&cm_open_excess_interest,
                                                        &cm_set_tranche_credit_support, nullptr};

void cm_open_excess_interest(cmop deal) {
  if (!has_credit_model(deal)) return;
  cm_not_supported(deal, "Excess interest of the collateral groups", "cm_calc_excess_interest");
}

void cm_set_tranche_credit_support(cmop deal, int32_t) {
  if (!has_credit_model(deal)) return;
  cm_not_supported(deal, "Tranche credit support", "cm_set_tranche_credit_support");
}

void ocmo_open_credit_support(cmop deal) {
  for (cmop d = deal; d; d = d->next_in_tree) {
    cm_set_tranche_credit_support(d, kReasonOpen);
    cm_set_tranche_credit_support(d, kReasonLatestUpdate);
  }
}
