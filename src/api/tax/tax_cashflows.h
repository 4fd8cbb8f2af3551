// The cash-flow run of a deal opened for taxable cash flows: the pricing run at the deal's
// pricing speeds, then the tax present values of every tranche with tax information.
#pragma once

#include <cstdint>

#include "api/ocmo_cashflows.h"
#include "deal/items/tax_info.h"

// Takes the place of the normal run of ocmo_cashflows, with its arguments. The caller must ask
// for the prepayment model's pricing speeds, with no speeds and no index callback.
void ocm_tax_cashflows(OCMO *handle, long end_period, int32_t speed_type, int32_t n_speeds,
                       double *vspeeds, ocmo_prepay_fcn_t prepay_fcn, ocmo_index_fcn_t index_fcn,
                       int32_t cashflow_storagetype, void *reserved);
// The tax present values of every tranche with tax information, stored as field 85 of its
// period records from the period before its first cash flow on.
void ocm_calc_pricing_dskio_pv(OCMO *handle);
// One tranche's present values pv[0..n] of its cash flows cf[1..n] at its issue yield, the
// first period shortened to the 30/360 days between the tranche's period-0 and period-1 dates.
void ocm_calc_tr_pvs(OCMO *handle, const tax_tranche &record, int32_t n, const double *cf,
                     double *pv);
