// The pricing run of a tax deal: the deal's cash flows with each pool at the pricing speeds of
// its collateral group and every index flat at its sub-series' initial value, the run the tax
// present values and the issue yields are taken from.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

// "Pool %s of deal %.200s supports multiple groups.  I don't know how to run tax in this case",
// "Can't find pricing speed for pool %s", the two index texts of the flat forecast.
extern const char CMO_MSG_TAX_POOL_GROUPS[];
extern const char CMO_MSG_TAX_NO_PRICING_SPEED[];
extern const char CMO_MSG_TAX_FORECAST_BY_SUBNAME[];
extern const char CMO_MSG_TAX_NO_TAX_INDEX[];

// Runs the pricing cash flows of the handle's deal for as many periods as its collateral runs
// (plus two); false when the run failed (its error is the handle's).
bool cm_run_pricing_cf(OCMO *handle);

// Prepayment callback of the pricing run: the pool takes the pricing speeds of the group its
// parent pools lie in (a group without speeds borrows those of the first other group holding
// the pool), the last speed repeated past the group's vector, into speeds 1..n; the handle's
// speed type becomes the group's pricing unit. The two unnamed arguments are not read.
void cm_pptax_prepay_fcn(OCMO *handle, void *pool_record, int32_t, int32_t, int32_t n,
                         double *speeds);

// Index callback of the pricing run: the index's sub-series named by the handle's
// `ocmo_index_current_subname` is forecast flat at its initial value.
void cm_pptax_index_subname_fcn(OCMO *handle, int32_t index);
