// The public snapshots of a payment-by-payment run (api/ocmo_pmt_freeze.h): freeze, refreeze
// and thaw inside the entry shell, which refuses an outsourced handle; toss without a handle.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_pmt_freeze.h"
#include "api/support/pmt_thaw.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_checking.h"
#include "deal/runstate/snapshots.h"
#include "parser/driver/deal_header.h"
#include "parser/lexer/keywords.h"

namespace {

const char kFreezeNeedsMode[] =
    "OCMO_PMT_TO_PMT_FREEZE:  prerequisite is  \nOCMO_SET_PMT_TO_PMT_MODE with non-null prepay func";
const char kFreezeOfCdo[] = "OCMO_PMT_TO_PMT_FREEZE:  cannot be used for CDOs";
const char kRefreezeNeedsFreeze[] = "OCMO_PMT_REFREEZE:  prereq is OCMO_SET_PMT_TO_PMT_FREEZE";
const char kThawNeedsFreeze[] = "OCMO_PMT_THAW:  prerequisite is  \nOCMO_SET_PMT_TO_PMT_FREEZE";

// Primary asset types (cmo_assetkey_list codes) that make a whole-loan deal a CDO.
constexpr int32_t kAssetCln = 19;
constexpr int32_t kAssetCdo = 20;

// An argument check that fails raises its message inside the checking bracket; while the deal's
// errors are suppressed no check is made. True when the call must stop (the error came back).
bool check_fails(cmop deal, bool failing, const char *message) {
  if (!failing || cm_thread_get_cmoerrp(deal)->errchk_level < 0) return false;
  cmo_error_checking_scope bracket(deal);
  cm_errdie(deal, 0, nullptr, message, "", "");
  return true;
}

bool is_cdo(const cmo *deal) {
  const int32_t asset = cm_deal_asset_type(deal);
  return (asset == kAssetCdo || asset == kAssetCln) && deal->deal_category == CMO_CATEGORY_WL;
}

cmcpy_mod *freeze(OCMO *h) {
  cmop deal = h->ocmo_cmop;
  if (check_fails(deal, h->ocmo_pmt_to_pmt_mode == 0, kFreezeNeedsMode)) return nullptr;
  if (check_fails(deal, is_cdo(deal), kFreezeOfCdo)) return nullptr;
  cmcpy_mod *snapshot = cmcpy_malloc_mod(deal, nullptr);
  if (snapshot) deal->pmt2pmt_frozen = 1;
  return snapshot;
}

// A deal that gained parts since it was first frozen gets buffers sized anew (the flag is never
// cleared, so every later refreeze resizes again); a refreeze also resizes when the deal's
// counts changed otherwise.
void refreeze(OCMO *h, cmcpy_mod *snapshot) {
  cmop deal = h->ocmo_cmop;
  if (check_fails(deal, h->ocmo_pmt_to_pmt_mode == 0 || !snapshot, kRefreezeNeedsFreeze)) return;
  if (snapshot && deal->pmt2pmt_grown_since_freeze) {
    cmcpy_free_mod(deal, &snapshot, 0);
    cmcpy_malloc_mod(deal, snapshot);
  }
  cmcpy_refreeze(deal, snapshot);
}

void thaw(OCMO *h, cmcpy_mod *snapshot) {
  cmop deal = h->ocmo_cmop;
  if (check_fails(deal, h->ocmo_pmt_to_pmt_mode == 0 || !snapshot, kThawNeedsFreeze)) return;
  h->ocmo_pmt_to_pmt_last_month = cmoi_pmt_thaw(deal, snapshot);
}

ocmo_entry_spec entry_of(const char *prefix, const char *name) {
  return ocmo_entry_spec{prefix, name, ocmo_outsrc_rule::refused};
}

} // namespace

extern "C" {

void *ocmo_pmt_to_pmt_freeze(OCMO *ocmop) {
  cmcpy_mod *snapshot = nullptr;
  ocmo_entry(
      ocmop, entry_of("OCMO_PMT_TO_PMT_FREEZE", "ocmo_pmt_to_pmt_freeze"),
      [&] { snapshot = freeze(ocmop); }, [](ocmo_callback_fcn) {});
  return snapshot;
}

void ocmo_pmt_to_pmt_refreeze(OCMO *ocmop, void *snapshot) {
  ocmo_entry(
      ocmop, entry_of("OCMO_PMT_TO_PMT_REFREEZE", "ocmo_pmt_to_pmt_refreeze"),
      [&] { refreeze(ocmop, static_cast<cmcpy_mod *>(snapshot)); }, [](ocmo_callback_fcn) {});
}

void ocmo_pmt_to_pmt_thaw(OCMO *ocmop, void *snapshot) {
  ocmo_entry(
      ocmop, entry_of("OCMO_PMT_TO_PMT_THAW", "ocmo_pmt_to_pmt_thaw"),
      [&] { thaw(ocmop, static_cast<cmcpy_mod *>(snapshot)); }, [](ocmo_callback_fcn) {});
}

// No deal is given: the snapshot's memory is released without a deal's allocation context.
void ocmo_pmt_to_pmt_toss(void **snapshotp) {
  if (!snapshotp || !*snapshotp) return;
  auto *snapshot = static_cast<cmcpy_mod *>(*snapshotp);
  cmcpy_free_mod(nullptr, &snapshot, 1);
  *snapshotp = nullptr;
}

} // extern "C"
