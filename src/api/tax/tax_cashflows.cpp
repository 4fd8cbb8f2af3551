#include "api/tax/tax_cashflows.h"

#include "api/ocmo_speeds.h"
#include "api/tax/tax_deal.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"

namespace {

constexpr const char *kTaxableSettings =
    "OCMO_CASHFLOWS: currently, taxable CF must be run with settings: speed_type = "
    "OCMOSPDT_PPMDL_PRICING, n_speeds = 0, index_fcn = NULL";

} // namespace

void ocm_tax_cashflows(OCMO *handle, long, int32_t speed_type, int32_t n_speeds, double *,
                       ocmo_prepay_fcn_t, ocmo_index_fcn_t index_fcn, int32_t, void *) {
  cmop deal = handle->ocmo_cmop;
  if (speed_type != OCMOSPDT_PPMDL_PRICING || n_speeds != 0 || index_fcn) {
    cm_errdie(deal, 0, nullptr, kTaxableSettings, "", "");
    return;
  }
  if (cm_run_pricing_cf(handle)) ocm_calc_pricing_dskio_pv(handle);
}

void ocm_calc_pricing_dskio_pv(OCMO *handle) {
  // Needs the tax present-value vector of the statistics and field 85 of the tranche store.
  cm_not_supported(handle->ocmo_cmop, "Tax present values of a pricing run",
                   "ocm_calc_pricing_dskio_pv");
}
