// The parse-error exit and its helpers. The exit records the parse-error state and leaves; the
// printed parse report with its record window is not written yet.
#include "deal/parse_errors.h"

#include <cstring>
#include <string>

#include "deal/errdie.h"
#include "deal/thread_access.h"
#include "util/alloc.h"

namespace {

// Error kind 6 marks a parse error raised as a read failure (code -1).
constexpr uint8_t kReadFailureErrkind = 6;

void replace_text(char **slot, const char *text) {
  orvexsys_errmsg_free(slot, nullptr);
  *slot = try_cpymalloc(text);
}

} // namespace

char *try_cpymalloc(const char *text) {
  if (!text) return nullptr;
  char *copy = orvexsys_cpymalloc(text, nullptr);
  return copy ? copy : const_cast<char *>(ORVEX_OUT_OF_MEMORY_MSG);
}

int32_t cm_get_pars_reccol(cmop deal) {
  if (!deal->pars_cursor || !deal->rdrec_buffer) return 0;
  const auto col = static_cast<int64_t>(deal->pars_cursor - deal->rdrec_buffer) + 1;
  return col >= 1 && col <= CMO_RDREC_CHARS ? static_cast<int32_t>(col) : 0;
}

void cm_pars_errdie(cmop deal, int32_t code, const char *const *, const char *text1,
                    const char *text2, const char *text3) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  // text1 is usually the message buffer itself, which is rewritten below.
  const std::string t1 = text1 ? text1 : "";
  deal->saved_column = cm_get_pars_reccol(deal);
  deal->cmo_pars_errkind = cm_errkind_of_parse_status(deal->parse_status);
  replace_text(&deal->cmo_pars_errmsg1, t1.c_str());
  replace_text(&deal->cmo_pars_errmsg2, text2 ? text2 : "");
  replace_text(&deal->cmo_pars_errmsg3, text3 ? text3 : "");
  if (code == CMO_ERR_READ_FAILURE) deal->cmo_pars_errkind = kReadFailureErrkind;
  cm_msgbuf_set(e, deal->cmo_pars_errmsg1);
  e->error_set = CMO_ERROR_RECORDED;
  cm_thread_set_cmoth_ctrl_errmsg(deal, CMO_JUMP_PARSE);
  cm_errdie_leave(deal, CMO_JUMP_PARSE);
}
