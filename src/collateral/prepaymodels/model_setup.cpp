// Model selection, record and set-up.
#include "collateral/prepaymodels/model_setup.h"

#include <cstdio>
#include <string>
#include <vector>

#include "collateral/prepaymodels/arm_indexes.h"
#include "collateral/prepaymodels/library_loading.h"
#include "collateral/prepaymodels/model_checks.h"
#include "collateral/prepaymodels/model_teardown.h"
#include "collateral/prepaymodels/pool_walk.h"
#include "collateral/prepaymodels/rate_vectors.h"
#include "deal/runstate/engine_services.h"
#include "deal/threads/thread_access.h"

namespace {

// Chooses and sets up a deal's prepayment model. ppmdl_init checks the handle and the rate
// setting, frees an earlier record, has make_model build the new one and declare its indexes, then
// walks the pools with ppmdl_arm_index_setup. Type 70 goes straight to that walk, and type 0 stops
// after the free. The state byte run.prepay_def_setup changes on the way, so the order of its
// reads and writes matters.
constexpr const char *kMortgageRatesMsg =
    "altu_ppmdl_ratetype ALTU_PPMRATE_MTGS only allowed with altu_ppmdl_type "
    "OCMOSPDT_PPMDL_AFT_DEFAULT";
constexpr const char *kBadTypeFmt = "Incorrect ocmomisc setting of altu_ppmdl_type %d";

// Index numbers (positions in the engine's index list).
constexpr int32_t kLibor6mo = 2, kCmt1yr = 5, kCmt5yr = 6, kCmt7yr = 7, kCmt10yr = 8,
                  kCmt3yr = 11, kCmt2yr = 12, kLibor2yrSwap = 20, kLibor10yrSwap = 21;

bool is_model_type(int32_t t) {
  switch (t) {
  case OCMOSPDT_PPMDL_DEMO:
  case OCMOSPDT_PPMDL_ADCO_MBS:
  case OCMOSPDT_PPMDL_ESPIEL:
  case OCMOSPDT_PPMDL_ORVEXPPF:
  case OCMOSPDT_PPMDL_ADCO_ABS:
  case OCMOSPDT_PPMDL_ADCO_MBS_ABS:
  case OCMOSPDT_PPMDL_ADCO_50:
  case OCMOSPDT_PPMDL_ADCO_CREDIT:
  case OCMOSPDT_PPMDL_AFT_DEFAULT:
    return true;
  default:
    return false;
  }
}

// The indexes model type t declares under rate type `rate`, in declaration order.
std::vector<int32_t> model_indexes(int32_t t, int32_t rate) {
  const std::vector<int32_t> swap_or_two_year =
      rate == ALTU_PPMRATE_SWAP ? std::vector<int32_t>{kLibor2yrSwap, kLibor10yrSwap}
                                : std::vector<int32_t>{kCmt2yr};
  std::vector<int32_t> out;
  switch (t) {
  case OCMOSPDT_PPMDL_DEMO:
    return {kCmt7yr};
  case OCMOSPDT_PPMDL_ADCO_MBS:
    out = {kCmt1yr, kCmt10yr};
    break;
  case OCMOSPDT_PPMDL_ESPIEL:
    return {kCmt3yr, kCmt5yr, kCmt10yr};
  case OCMOSPDT_PPMDL_ORVEXPPF:
    return {kCmt10yr};
  case OCMOSPDT_PPMDL_AFT_DEFAULT:
    if (rate == ALTU_PPMRATE_TSY) return {kCmt3yr, kCmt5yr, kCmt10yr};
    return {};
  default: // 56, 57, 58, 59
    out = {kCmt1yr, kCmt10yr, kLibor6mo};
    break;
  }
  // Only the ADCO types get here. OCMOSPDT_PPMDL_ADCO_MBS, for example, gives 5, 8, 20, 21 under
  // ALTU_PPMRATE_SWAP and 5, 8, 12 under another rate type.
  out.insert(out.end(), swap_or_two_year.begin(), swap_or_two_year.end());
  return out;
}

void make_model(OCMO *h, int32_t type, int32_t rate) {
  cmop deal = h->ocmo_cmop;
  // The byte stays in the declaring state through the library load and the declarations, and moves
  // to CMO_PPDEF_MODEL only after the last index.
  deal->run.prepay_def_setup = CMO_PPDEF_DECLARING;
  ppmdl_info *info = ppmdl_malloc(h, type);
  for (int32_t i : model_indexes(type, rate)) ppmdl_declare_index(deal, *info->ppi_pmdlp, i);
  deal->run.prepay_def_setup = CMO_PPDEF_MODEL;
}

} // namespace

int ppmdl_init(OCMO *h, int32_t type) {
  ppmdl_check_handle(h, "OCMO_PPMDL_INIT");
  cmop deal = h->ocmo_cmop;
  const int32_t rate = deal->altu ? deal->altu->altu_ppmdl_ratetype : ALTU_PPMRATE_TSY;
  if (rate == ALTU_PPMRATE_MTGS && type != OCMOSPDT_PPMDL_AFT_DEFAULT)
    ppmdl_raise(deal, kMortgageRatesMsg);
  if (type != CMO_PPMDL_REDECLARE_ARM_INDEXES) {
    if (h->ocmo_ppmdl_infop) ppmdl_free(h);
    // Read before make_model overwrites the byte, so that a script state can be put back below.
    const uint8_t state = deal->run.prepay_def_setup;
    if (type == 0) return 0;
    if (is_model_type(type)) {
      make_model(h, type, rate);
    } else {
      char message[80];
      // The text before the number is 46 characters and an int32_t prints in at most 11, so 80 is
      // enough.
      std::snprintf(message, sizeof message, kBadTypeFmt, type);
      ppmdl_raise(deal, message);
    }
    if (state == CMO_PPDEF_SCRIPT) deal->run.prepay_def_setup = CMO_PPDEF_SCRIPT;
  }
  ppmdl_count_npools(h, ppmdl_arm_index_setup);
  return 0;
}

int cmo_ppmdl_init(cmop deal, int32_t type) {
  if (deal->parent) return 0;
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  // When no top deal is found the handle is NULL, and the check in ppmdl_init ends the process.
  return ppmdl_init(top ? top->ocmop : nullptr, type);
}

void cm_install_prepay_models() {
  cm_engine_services_table().ppmdl_init = cmo_ppmdl_init;
  cm_engine_services_table().ppmdl_index_dep = ppmdl_deal_index_dep;
}
