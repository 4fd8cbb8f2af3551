// The public script calls: parse a caller's script against an opened deal, install it as the
// deal's prepayment script or take it back, run it, set its result value and free it.
#include <cstddef>
#include <cstdio>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_script.h"
#include "deal/errors/errdie.h"
#include "deal/threads/shared_env.h"
#include "deal/threads/thread_access.h"
#include "expr/parseval.h"
#include "symbols/scripts/prepay_deal_scripts.h"
#include "symbols/scripts/script_entry.h"
#include "symbols/scripts/script_exec.h"
#include "symbols/scripts/script_handle.h"
#include "symbols/scripts/script_values.h"

namespace {

const char kForeignScript[] = "Deal %.200s does not match deal that script was parsed with (%s)";

// The message of a refused script record, or NULL when the record can be parsed.
const char *record_refusal(const OCMO_SCRIPT *record) {
  if (!record) return "Pointer to script is NULL";
  if (!record->script_string && !record->script_filename)
    return "Script structure has neither string nor filename.";
  if (record->script_string && record->script_filename)
    return "Script structure has both string and filename.";
  return nullptr;
}

// The deal a script runs on: the deal it was parsed for, or for a topmost deal the top deal the
// calling thread works for.
cmop run_deal_of(scrhdlp h) {
  return h->deal->parent ? h->deal : cm_thread_get_thread_top_cmop(h->deal);
}

// A worker thread's copy of the environment takes the shared string values first, so that the
// strings the script names mean the same on every thread.
void refresh_strings(cmop deal) {
  cmoenv *working = cm_thread_get_cmoenvp(deal);
  if (cm_thread_is_env_copy(deal, working))
    cm_thread_update_cmoth_env_cmoenv(deal, working, deal->envp, CMOTH_PART_QWORDS, 0);
}

// Runs the script on the calling handle's deal under a trap of its own: an error of a statement
// stays in the error information and makes the result 1, without the user error callback or the
// process's end. The string values the run made in the run deal's environment are dropped
// afterwards.
int run_script(cmop deal, scrhdlp h) {
  cmop run_deal = run_deal_of(h);
  refresh_strings(run_deal);
  const cmoenv *env = cm_thread_get_cmoenvp(run_deal);
  exprp strings = env ? env->expr : nullptr;
  const int32_t kept = strings ? parseval_get_n_qwords(strings) : 0;
  struct strings_restore {
    exprp strings;
    int32_t kept;
    ~strings_restore() {
      if (strings) parseval_set_n_qwords(strings, kept);
    }
  } restore{strings, kept};
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  int result = 0;
  if (cm_run_in_frame(e, [&] { result = cm_exec_script(deal, h); })) {
    e->error_set = CMO_ERROR_RECORDED;
    result = 1;
  }
  return result;
}

} // namespace

extern "C" OCMO_API void *ocmo_parse_script(OCMO *handle, OCMO_SCRIPT *record) {
  scrhdlp h = nullptr;
  const int rc = ocmo_entry(handle, "OCMO_PARSE_SCRIPT", [&] {
    cmop deal = handle->ocmo_cmop;
    if (const char *refusal = record_refusal(record)) {
      cm_set_error(deal, refusal);
      return;
    }
    h = cm_pars_script(deal, record, nullptr);
  });
  return rc == 0 ? h : nullptr;
}

extern "C" OCMO_API int32_t ocmo_set_prepay_script(OCMO *handle, void *script) {
  int32_t result = 1;
  const int rc = ocmo_entry(handle, "OCMO_SET_PREPAY_SCRIPT", [&] {
    cmop deal = handle->ocmo_cmop;
    auto *h = static_cast<scrhdlp>(script);
    if (!h) {
      cm_set_error(deal, "Pointer to script handle is NULL");
      return;
    }
    // A script's names and string codes are those of the deal it was parsed for.
    if (h->ocmop != handle) {
      char text[512];
      const char *other = h->deal ? h->deal->deal_name.c_str() : "";
      std::snprintf(text, sizeof text, kForeignScript, deal->deal_name.c_str(), other);
      cm_set_error(deal, text);
      return;
    }
    cm_install_primary_prepay_script(deal, h);
    handle->ocmo_has_prepay_script = 1;
    result = 0;
  });
  return rc == 0 ? result : 1;
}

extern "C" OCMO_API void *ocmo_get_prepay_script(OCMO *handle, int32_t detach) {
  scrhdlp h = nullptr;
  const int rc = ocmo_entry(handle, "OCMO_GET_PREPAY_SCRIPT", [&] {
    scrhdlp &slot = handle->ocmo_cmop->pps.primary_prepay_script;
    h = slot;
    if (detach && slot) {
      slot = nullptr; // the caller owns it now; the prepayment-model kind stays
      handle->ocmo_has_prepay_script = 0;
    }
  });
  return rc == 0 ? h : nullptr;
}

extern "C" OCMO_API int32_t ocmo_eval_script(OCMO *handle, void *script) {
  int32_t result = 1;
  const int rc = ocmo_entry(handle, "OCMO_EVAL_SCRIPT", [&] {
    if (script) result = run_script(handle->ocmo_cmop, static_cast<scrhdlp>(script));
  });
  return rc == 0 ? result : 1;
}

extern "C" OCMO_API int32_t ocmo_set_script_retval(OCMO *handle, void *script,
                                                  const cm_dataval *value) {
  return ocmo_c_boundary(1, [&]() -> int32_t {
    cmop deal = ocmo_entry_deal(handle, "OCMO_SET_SCRIPT_RETVAL");
    if (!script) return 1;
    cm_copy_dataval(deal, &static_cast<scrhdlp>(script)->retval, value);
    return 0;
  });
}

extern "C" OCMO_API void ocmo_free_script_handle(OCMO *handle, void **script) {
  ocmo_entry(handle, "OCMO_FREE_SCRIPT_HANDLE", [&] {
    if (!script || !*script) return;
    auto *h = static_cast<scrhdlp>(*script);
    cm_free_script_handle(handle->ocmo_cmop, &h);
    *script = nullptr;
  });
}
