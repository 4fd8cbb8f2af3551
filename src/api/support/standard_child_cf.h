// The standard child cash flows of a re-securitised asset: an override-asset function that takes
// the asset's cash flows from its parsed child deal. It runs the child with the top deal's
// assumptions (when its run flag asks for it), prices the child tranche for the face the parent
// holds, and hands the tranche's vectors to the asset's block (ocmo_standard_override_child_cf_fcn,
// declared with the public override-asset entries; the control record's answer is
// OCMOOVRDCF_USE_OVERRIDE).
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "api/ocmo_override_asset.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_STD_CHILD_NOT_PARSED_NOT_ALLOWED[];
extern const char CMO_MSG_STD_CHILD_NOT_PARSED[];
extern const char CMO_MSG_STD_CHILD_VECTOR_MISSING[];

// The child's pay date that matches the top deal's first speed-forecast date: the date through
// which a child run applies the first speed of the assumptions; 0 when the top deal's handle
// has no forecast date.
int32_t cm_calc_ovrdasset_cfa_apply_1st_speed_forecast_to_date(cmop child);

// Installs the function for the collateral runs of child-backed pools.
void cm_install_standard_child_cf();
