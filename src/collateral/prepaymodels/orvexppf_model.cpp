// The own prepay-function library wrapper.
#include "collateral/prepaymodels/orvexppf_model.h"

#include "collateral/prepaymodels/model_checks.h"
#include "collateral/prepaymodels/rate_vectors.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal.h"

namespace {

// Sorts a pool into the loan class of model type 55 and supplies the model's per-pool base case
// and prepayment function. The pool walk's loan set-up calls the sorting step and keeps its result
// in the pool's loan record, while the base-case hook runs the empty base case and installs the
// prepayment function. That function checks its inputs and then ends in a not-supported error, so
// it writes no speeds.
constexpr const char *kTag = "WRAP_ORVEXPPF_PIP_TO_LOAN_TYPE";
constexpr const char *kAssetTypeMsg =
    "WRAP_ORVEXPPF_PIP_TO_LOAN_TYPE:  cannot run for this asset type.";
constexpr const char *kBalloonMsg =
    "WRAP_ORVEXPPF_PIP_TO_LOAN_TYPE:  cannot run for balloon loans/pools.";
constexpr const char *kArmMsg = "WRAP_ORVEXPPF_PIP_TO_LOAN_TYPE:  cannot run for ARM pools.";
constexpr int32_t kRateIndex = 8; // CMT_10YR, which the model declares
constexpr int32_t kLongTerm = 240;

// Deal categories and the whole-loan asset type.
constexpr int32_t kAgency = 0, kPrivate = 1, kWholeLoan = 2, kMbsPool = 3, kAssetWl = 0;

bool asset_type_served(const OCMO *owner) {
  const int32_t c = owner->ocmo_deal_category;
  if (c == kAgency || c == kPrivate || c == kMbsPool) return true;
  return c == kWholeLoan && owner->ocmo_asset_type == kAssetWl;
}

// The agency picks the odd number of a pair and a term of 240 or more adds 1: FNMA at 180 months
// gives 3, at 240 or 360 months 4.
int32_t loan_class_of(int32_t agency, int32_t origterm) {
  const int32_t longer = origterm >= kLongTerm ? 1 : 0;
  switch (agency) {
  case CMO_AGENCY_FHLMC:
    return 1 + longer;
  case CMO_AGENCY_FNMA:
    return 3 + longer;
  case CMO_AGENCY_GNMA:
  case CMO_AGENCY_GNM2:
    return 5 + longer;
  default:
    return -1;
  }
}

} // namespace

void wrap_orvexppf_pip_to_loan_type(OCMO *h, pool *p, int32_t *loan_type, int32_t *loan_class) {
  ppmdl_check_handle(h, kTag);
  cmop deal = h->ocmo_cmop;
  // The pool's own handle, when it has one, decides the asset type; errors still go to the deal of
  // h.
  const OCMO *owner = p->pi_ocmop ? p->pi_ocmop : h;
  if (!asset_type_served(owner)) ppmdl_raise(deal, kAssetTypeMsg);
  if (p->pi_balloon != 0) ppmdl_raise(deal, kBalloonMsg);
  if (p->pi_armp) ppmdl_raise(deal, kArmMsg);
  *loan_class = loan_class_of(p->pi_agency, p->pi_origterm);
  *loan_type = 0;
}

void wrap_orvexppf_loan_base_case(OCMO *, const char *, pool *, int32_t, int32_t, int32_t) {}

void wrap_orvexppf_prepay_fcn(OCMO *h, void *pool_record, int32_t, int32_t, int32_t, double *) {
  pool *p = static_cast<pool *>(pool_record);
  ppi_pmdl *r = nullptr;
  const ppmdl_loan *loan = ppmdl_checked_loan(h, p, "ORVEXPPF_PREPAY_FCN", &r);
  if (!loan) return;
  // Called only for its check: the returned vector is unused, but an undeclared index ends the
  // process here, before the not-supported error.
  ppmdl_required_rate_vect(h, *r, kRateIndex);
  // The library's entry point is never resolved: no build of this system supplies the library.
  cm_not_supported(h->ocmo_cmop, "Own prepay-function library", "OrvexPPF entry point");
}
