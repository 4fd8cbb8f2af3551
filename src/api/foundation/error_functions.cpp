// The public error functions: the deal's error callback, the process-wide fatal error function,
// the error information, an error raised by the caller from inside a callback; and the
// fault-injection functions of the tests.
#include "api/foundation/error_functions.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "api/foundation/entry_shell.h"
#include "deal/errors/errdie.h"
#include "deal/threads/thread_access.h"
#include "util/c_boundary.h"

namespace {

constexpr const char *kBadErrinfoMsg = "OCMO_RAISE_ERRDIE: bad ERRINFO";
constexpr const char *kMissingErrmsgMsg = "OCMO_RAISE_ERRDIE: missing ERRINFO errmsg";
// The deal name is cut at 200 characters in both injected messages.
constexpr const char *kRequestedErrorFmt =
    " ERROR REQUESTED BY RANDOM_COUNT: deal %.200s err_count %d ";
constexpr const char *kRandomErrorFmt = " RANDOM ERROR: deal %.200s err_count %d seed %u ";

// An interface expression counts as parsing whatever the file; otherwise a current file name must
// be set and the status not yet CMO_PARSED.
bool is_parsing_input(const cmo *deal) {
  return deal->parse_status == CMO_PARSE_INTERFACE_EXPR ||
         (deal->cur_filename && deal->parse_status != CMO_PARSED);
}

} // namespace

std::atomic<unsigned> cmo_random_seed{0};

ocmo_deal_errfcn ocmo_set_deal_errfcn(OCMO *handle, ocmo_deal_errfcn fcn) {
  return ocmo_c_boundary(nullptr, [&] {
    cmoerrp e = cm_thread_get_cmoerrp(ocmo_entry_deal(handle, "OCMO_SET_DEAL_ERRFCN"));
    const ocmo_deal_errfcn previous = e->user_errfcn;
    e->user_errfcn = fcn;
    return previous;
  });
}

ocmo_global_errfcn ocmo_set_global_errfcn(ocmo_global_errfcn fcn) {
  return gDeadErrdieFcn.exchange(fcn);
}

// Skips the full entry shell, which would clear error_set and saved_column on the way in; only the
// handle check and the C boundary apply.
ERRINFO *ocmo_errinfo(OCMO *handle) {
  return ocmo_c_boundary(nullptr,
                         [&] { return cm_get_errinfo(ocmo_entry_deal(handle, "OCMO_ERRINFO")); });
}

// Nothing jumps on success: the engine code that called the callback finds error_set 99 once the
// callback returns and raises the message then (cm_do_user_raised_errdie).
void ocmo_raise_errdie(OCMO *handle, ERRINFO *info) {
  ocmo_entry(handle, "OCMO_RAISE_ERRDIE", [&] {
    cmop deal = handle->ocmo_cmop;
    if (!info) {
      // The return below is reached only when an error trap takes the error; otherwise it jumps to
      // the shell's frame.
      cm_errdie(deal, 0, nullptr, kBadErrinfoMsg, "", "");
      return;
    }
    if (!info->errmsg) {
      cm_errdie(deal, 0, nullptr, kMissingErrmsgMsg, "", "");
      return;
    }
    cmoerrp e = cm_thread_get_cmoerrp(deal);
    // Has to be set inside the body, because the shell resets error_set before running it.
    e->error_set = CMO_ERROR_USER_RAISED;
    // Taken before errmsg is redirected: when `info` is the deal's own record, that redirection
    // would lose the caller's text.
    const char *text = info->errmsg;
    if (info != &e->errinfo) e->errinfo = *info;
    e->errinfo.errmsg = e->msgbuf;
    cm_msgbuf_set(e, text);
  });
}

unsigned cmo_set_random_seed(unsigned seed) {
  // 0 means injection is off, so it can't serve as a seed.
  if (seed == 0) seed = static_cast<unsigned>(std::time(nullptr));
  std::srand(seed);
  cmo_random_seed = seed;
  return seed;
}

int cmo_random_sample(cmop deal, char *buffer, int32_t n) {
  if (cmo_random_seed == 0) return 0;
  const cmo_altu_settings *altu = deal->altu;
  // Leaves before the draw and the count, so a gated deal's parsing moves neither.
  if (altu && altu->random_gated && is_parsing_input(deal)) return 0;
  const int r = std::rand();
  const int32_t count = ++deal->random_err_count;
  if (altu && !altu->random_target_deal.empty()) {
    // With a target count of 3, the deal's calls 1 and 2 give 0, call 3 injects, and later ones
    // give 0 again; `n` plays no part.
    if (deal->deal_name != altu->random_target_deal || count != altu->random_target_count)
      return 0;
    std::snprintf(buffer, CMO_MSGBUF_SIZE, kRequestedErrorFmt, deal->deal_name.c_str(), count);
    return 1;
  }
  // With n = 4 a draw of 12 hits and 13 doesn't; n = 0 avoids the division and hits only on a draw
  // of 0.
  const bool hit = n != 0 ? r % n == 0 : r == 0;
  if (!hit) return 0;
  std::snprintf(buffer, CMO_MSGBUF_SIZE, kRandomErrorFmt, deal->deal_name.c_str(), count,
                cmo_random_seed.load());
  return 1;
}
