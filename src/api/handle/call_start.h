// The caller's call-start hook (altu_call_start_fcn of the settings record), which the entry
// points ocmo_deal, ocmo_cashflows, ocmo_free, ocmo_free_struct and ocmo_use_bv_coll run first.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

// Calls the hook with a call-start record of the arguments. With a settings record its hook is
// called as it stands (no deal exists yet, or the record is being freed); otherwise the hook of
// the deal's copy of the alternate-use block is called under the caller-callback bracket, and an
// error it raised with ocmo_raise_errdie is raised for the deal afterwards.
void ocmo_invoke_call_start(OCMOMISC *settings, OCMO *handle, int32_t call_code);
