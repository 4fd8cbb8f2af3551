// The landing of an error in the standard entry shell, and its handle check.
#include "api/foundation/entry_shell.h"

#include <cstdio>

#include "symbols/collateral/no_activity.h"
#include "deal/input/deal_utils.h"
#include "util/text.h"

namespace {

constexpr const char *kBadHandleFmt = "%s: bad ocmop";
// Entry point names are short; a longer one is cut in the message.
constexpr size_t kBadHandleMsgSize = 128;

// Raises `text` as a fatal error of the deal; see ocmo_entry_raise_escaped.
void raise_as_error(cmop deal, const char *text) {
  try {
    cm_errdie(deal, 0, nullptr, text, "", "");
  } catch (...) {
    if (ocmo_c_boundary_passes()) throw;
    cm_msgbuf_set(cm_thread_get_cmoerrp(deal), text);
    cm_errdie_leave(deal, CMO_JUMP_RUNTIME);
  }
}

} // namespace

void ocmo_entry_bad_handle(const char *name) {
  char upper[kBadHandleMsgSize];
  std::snprintf(upper, sizeof upper, "%s", name ? name : "");
  upcasestr(upper);
  char msg[kBadHandleMsgSize + sizeof ": bad ocmop"];
  std::snprintf(msg, sizeof msg, kBadHandleFmt, upper);
  cm_dead_errdie(msg); // the fatal stop of cm_errdie without a deal
}

cmop ocmo_entry_deal(OCMO *handle, const char *name) {
  if (!handle || handle->magic != OCMO_HANDLE_MAGIC || !handle->deal) ocmo_entry_bad_handle(name);
  return handle->deal;
}

void ocmo_entry_raise_escaped(cmop deal) {
  if (ocmo_c_boundary_passes()) throw;
  raise_as_error(deal, ocmo_current_exception_text());
}

int ocmo_entry_land(OCMO *handle, int32_t saved_state, int value) {
  if (value == CMO_JUMP_QUIET_STOP) return value;
  cmop deal = handle->deal;
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  if (deal->noact_saved.saved)
    cmo_reset_assum_no_activity(deal, 0, CMO_NOACT_RESTORE, &deal->noact_saved, 0);
  // An error can land while the deal has no environment: during set-up before it is made, and
  // in the teardown after cm_free has released it. The checking flags and the temporary buffers
  // both live in the environment, so without one there is nothing to clear or give back.
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  if (env) {
    env->errchk_flag = 0;
    env->errchk_flag2 = 0;
  }
  handle->state = saved_state;

  if (e->call_depth > 0) cm_errdie_leave(deal, value);

  e->error_set = CMO_ERROR_RECORDED;
  if (env) cm_free_active_tmpbuffs(deal);
  if (e->user_errfcn) e->user_errfcn(handle, ocmo_errinfo(handle));
  if (handle->ocmo_return_if_error) return value;
  cm_dead_errdie(e->msgbuf);
}
