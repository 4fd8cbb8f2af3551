// The cash-flow run of a deal opened for taxable cash flows: the pricing run at the deal's
// pricing speeds, then the tax present values of every tranche with tax information.
#pragma once

#include <cstdint>

#include "api/ocmo_cashflows.h"

// Takes the place of the normal run of ocmo_cashflows, with its arguments. The caller must ask
// for the prepayment model's pricing speeds, with no speeds and no index callback.
void ocm_tax_cashflows(OCMO *handle, long end_period, int32_t speed_type, int32_t n_speeds,
                       double *vspeeds, ocmo_prepay_fcn_t prepay_fcn, ocmo_index_fcn_t index_fcn,
                       int32_t cashflow_storagetype, void *reserved);
// The tax present values of every tranche with tax information, into the cash-flow store.
void ocm_calc_pricing_dskio_pv(OCMO *handle);
