// The landing of an error in the standard entry shell, and its handle check.
#include "api/foundation/entry_shell.h"

#include <cstdio>

#include "deal/errors/graded_errors.h"
#include "symbols/collateral/no_activity.h"
#include "deal/input/deal_utils.h"
#include "util/text.h"

namespace {

constexpr const char *kBadHandleFmt = "%s: bad ocmop";
constexpr const char *kOutsrcNullFmt = "OUTSRC function is null in %s";
constexpr const char *kNotOutsourcedFmt =
    "OUTSRC_FCNS: this Orvex function (%s) is presently not outsourced";
constexpr const char *kRumpFmt =
    "%s: attempt to use \"rump\" ocmo;  may only use topmost deal ocmo.";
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
  if (!handle || handle->ocmo_magic != OCMO_HANDLE_MAGIC || !handle->ocmo_cmop)
    ocmo_entry_bad_handle(name);
  return handle->ocmo_cmop;
}

void ocmo_entry_raise_escaped(cmop deal) {
  if (ocmo_c_boundary_passes()) throw;
  raise_as_error(deal, ocmo_current_exception_text());
}

ocmo_entry_way ocmo_entry_gate(OCMO *handle, const ocmo_entry_spec &spec,
                               ocmo_callback_fcn *provider) {
  cmop deal = handle->ocmo_cmop;
  const char *name = spec.name ? spec.name : spec.prefix;
  if (handle->ocmo_outsrc) {
    switch (spec.outsrc) {
    case ocmo_outsrc_rule::not_tested:
      break;
    case ocmo_outsrc_rule::slot: {
      const OUTSRC_FCNS *table = handle->ocmo_outsrc_fcns;
      const bool in_table = table && spec.slot >= 0 && spec.slot < OUTSRC_N_FCNS;
      *provider = in_table ? table->outsrc_fcns[spec.slot] : nullptr;
      if (*provider) return ocmo_entry_way::forward;
      cm_errdief(deal, 0, kOutsrcNullFmt, name);
      return ocmo_entry_way::none;
    }
    case ocmo_outsrc_rule::refused:
      cm_errdief(deal, 0, kNotOutsourcedFmt, name);
      return ocmo_entry_way::none;
    case ocmo_outsrc_rule::returns:
      return ocmo_entry_way::forward;
    }
  }
  if (spec.rump_prefix && handle->ocmo_parent_ocmop) {
    cm_errdief(deal, 0, kRumpFmt, spec.rump_prefix);
    return ocmo_entry_way::none;
  }
  return ocmo_entry_way::work;
}

int ocmo_entry_land_reduced(OCMO *handle, int value) {
  cmop deal = handle->ocmo_cmop;
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  if (e->call_depth > 0) cm_errdie_leave(deal, value);
  e->error_set = CMO_ERROR_RECORDED;
  if (cm_thread_get_cmoenvp(deal)) cm_free_active_tmpbuffs(deal);
  if (e->user_errfcn) e->user_errfcn(handle, ocmo_errinfo(handle));
  if (handle->ocmo_return_if_error) return value;
  cm_dead_errdie(e->msgbuf);
}

int ocmo_entry_land(OCMO *handle, int32_t saved_state, int value) {
  if (value == CMO_JUMP_QUIET_STOP) return value;
  cmop deal = handle->ocmo_cmop;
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
  handle->ocmo_run_stage = saved_state;

  if (e->call_depth > 0) cm_errdie_leave(deal, value);

  e->error_set = CMO_ERROR_RECORDED;
  if (env) cm_free_active_tmpbuffs(deal);
  if (e->user_errfcn) e->user_errfcn(handle, ocmo_errinfo(handle));
  if (handle->ocmo_return_if_error) return value;
  cm_dead_errdie(e->msgbuf);
}
