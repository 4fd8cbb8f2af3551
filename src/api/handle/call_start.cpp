// The call-start hook.
#include "api/handle/call_start.h"

#include "deal/errors/user_callback.h"
#include "deal/record/deal.h"

namespace {

void call_hook(ocmo_callback_fcn fcn, OCMOCALLSTART &record) {
  reinterpret_cast<ocmo_call_start_fcn_t>(fcn)(&record, 0);
}

} // namespace

void ocmo_invoke_call_start(OCMOMISC *settings, OCMO *handle, int32_t call_code) {
  // The record lives in this stack frame, so the address given to the hook is valid only until the
  // hook returns.
  OCMOCALLSTART record{settings, handle, call_code, nullptr};
  if (settings) {
    // Settings without a hook end the call here; the deal's hook is not tried instead, even when a
    // handle is given.
    if (!settings->ocmomisc_alteruse.altu_call_start_fcn) return;
    record.cs_userp = settings->ocmomisc_alteruse.altu_call_start_userp;
    call_hook(settings->ocmomisc_alteruse.altu_call_start_fcn, record);
    return;
  }
  cmop deal = handle ? handle->ocmo_cmop : nullptr;
  // A null handle leaves deal null, so the call does nothing.
  if (!deal || !deal->altu || !deal->altu->altu_call_start_fcn) return;
  record.cs_userp = deal->altu->altu_call_start_userp;
  cm_call_user_callback(deal, [&] { call_hook(deal->altu->altu_call_start_fcn, record); });
}
