// The ready-made parse-control functions. They read the deal's kind from its handle (the parser
// stores mode, category and asset type there before each call) and the optimised-parsing bits
// of DEFINE SETTINGS from the deal and its top deal; they keep no state and raise no errors.
#include "api/ocmo_parse_control.h"

#include <array>

#include "deal/record/deal.h"
#include "deal/threads/thread_access.h"
#include "parser/driver/parse_control.h"

namespace {

constexpr int32_t kCategoryAgency = 0;
constexpr int32_t kCategoryPrivate = 1;
constexpr int32_t kCategoryWholeLoans = 2;
constexpr int32_t kCategoryAgencyCredit = 8;
constexpr int32_t kCategoryAgencyCreditInsurance = 9;
constexpr int32_t kCategoryAgencyReperforming = 10;
constexpr int32_t kAssetCln = 19;
constexpr int32_t kAssetCdo = 20;

// Asset types whose collateral the common rule averages: HOMEEQUITY, MANUHOUSE, EQUIPMENT,
// STUDENTLOANS, REVERSEMORTGAGE.
constexpr std::array<int32_t, 5> kAveragedAssetTypes = {3, 4, 6, 7, 28};

// Categories of deals without an asset type that the common rule averages.
constexpr std::array<int32_t, 6> kAveragedCategories = {
    kCategoryAgency,       kCategoryPrivate,
    kCategoryWholeLoans,   kCategoryAgencyCredit,
    kCategoryAgencyCreditInsurance, kCategoryAgencyReperforming};

template <std::size_t N> bool among(const std::array<int32_t, N> &codes, int32_t code) {
  for (int32_t c : codes)
    if (c == code) return true;
  return false;
}

// The presets decide only at stage 1, for a deal not already in weighted-average mode.
bool decides(const OCMO *handle, int32_t stage, const int32_t *record) {
  return handle && handle->ocmo_cmop && record && stage == CMO_PARSE_CONTROL_LATEST_CDU &&
         record[CMO_PCR_MODE] != OCMO_PARSE_CONTROL_WAVG_MODE;
}

// The top deal: the deal itself when the record's this-deal switch is set.
const cmo *top_of(const cmo *deal, const int32_t *record) {
  if (record[CMO_PCR_THIS_DEAL]) return deal;
  return cm_thread_get_matriarch_cmop(const_cast<cmo *>(deal));
}

// A child deal of a top deal that asks for optimised parsing of its children.
bool child_rule(const cmo *deal, const int32_t *record) {
  const cmo *top = top_of(deal, record);
  return top != deal && (top->settings.optimized_parsing & CMO_OPTIMIZED_PARSE_CHILDREN);
}

bool this_deal_rule(const cmo *deal) {
  return (deal->settings.optimized_parsing & CMO_OPTIMIZED_PARSE_THIS_DEAL) != 0;
}

// A top deal of asset type CDO or CLN, read from the top deal's handle.
bool cdo_rule(const cmo *deal, const int32_t *record) {
  const OCMO *top = top_of(deal, record)->ocmop;
  return top && (top->ocmo_asset_type == kAssetCdo || top->ocmo_asset_type == kAssetCln);
}

// The this-deal action: the mode the record held is kept as the requested mode.
int32_t this_deal_action(cmo *deal, int32_t *record) {
  deal->hdr.requested_mode = static_cast<uint8_t>(record[CMO_PCR_MODE]);
  record[CMO_PCR_MODE] = OCMO_PARSE_CONTROL_WAVG_MODE;
  return 1;
}

enum class preset { typical_default, typical, typical2 };

int32_t decide(OCMO *handle, int32_t stage, int32_t *record, preset kind) {
  if (!decides(handle, stage, record)) return 0;
  cmo *deal = handle->ocmo_cmop;
  if (child_rule(deal, record)) return ocmo_typical_parse_control_common(handle, record);
  if (kind != preset::typical2 && this_deal_rule(deal)) return this_deal_action(deal, record);
  if (kind != preset::typical_default && cdo_rule(deal, record))
    return ocmo_typical_parse_control_common(handle, record);
  return 0;
}

} // namespace

extern "C" {

int32_t ocmo_typical_parse_control_common(OCMO *handle, int32_t *record) {
  if (!handle || !record) return 0;
  const bool averaged =
      (handle->ocmo_asset_type == 0 && among(kAveragedCategories, handle->ocmo_deal_category)) ||
      among(kAveragedAssetTypes, handle->ocmo_asset_type);
  if (!averaged) return 0;
  record[CMO_PCR_MODE] = OCMO_PARSE_CONTROL_WAVG_MODE;
  return 1;
}

int32_t ocmo_default_parse_control_fcn(OCMO *handle, int32_t stage, int32_t *record, void *,
                                       int32_t, int32_t) {
  return decide(handle, stage, record, preset::typical_default);
}

int32_t ocmo_use_optimized_parse_control_fcn(OCMO *handle, int32_t stage, int32_t *record, void *,
                                             int32_t, int32_t) {
  return decide(handle, stage, record, preset::typical_default);
}

int32_t ocmo_typical_parse_control_fcn(OCMO *handle, int32_t stage, int32_t *record, void *,
                                       int32_t, int32_t) {
  return decide(handle, stage, record, preset::typical);
}

int32_t ocmo_typical_parse_control_fcn2(OCMO *handle, int32_t stage, int32_t *record, void *,
                                        int32_t, int32_t) {
  return decide(handle, stage, record, preset::typical2);
}

} // extern "C"
