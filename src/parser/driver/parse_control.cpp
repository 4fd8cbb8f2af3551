// The caller's parse-control callback and the stages at which the parse calls it.
#include "parser/driver/parse_control.h"

#include <algorithm>

#include "deal/errors/errdie.h"
#include "deal/errors/user_callback.h"
#include "deal/threads/thread_access.h"
#include "parser/driver/deal_header.h"

const char CMO_MSG_PARSE_CONTROL_MODE[] =
    "altu_parse_control_fcn cannot set deal mode to OCMODEAL_NEW or OCMODEAL_SEASONED_SCHED";

namespace {

// The deal's copy of the alternate-use settings (the lasting one: the record's other `altu`
// is cleared when no error-message function is to be asked).
const cmo_altu_settings *settings_of(const cmo *deal) { return deal->cmo_lasting::altu; }

ocmo_callback_fcn fcn_of(const cmo *deal) {
  const cmo_altu_settings *s = settings_of(deal);
  return s ? s->altu_parse_control_fcn : nullptr;
}

// What the functions read of the deal's kind, stored in its handle before each call: the deal
// mode, the category and the primary asset type (0 when the deal declares none).
void store_deal_kind(cmop deal) {
  OCMO *h = deal->ocmop;
  if (!h) return;
  h->ocmo_deal_mode = deal->open_mode;
  h->ocmo_deal_category = deal->deal_category;
  h->ocmo_asset_type = std::max<int32_t>(cm_deal_asset_type(deal), 0);
}

// Calls the function as a user callback.
int32_t call_user(cmop deal, ocmo_callback_fcn fcn, int32_t stage, int32_t *record) {
  const auto f = reinterpret_cast<cm_parse_control_fcn_t>(fcn);
  const cmo_altu_settings *own = settings_of(deal);
  void *const userp = own ? own->altu_parse_control_userp : nullptr;
  int32_t answer = 0;
  cm_call_user_callback(deal, [&] { answer = f(deal->ocmop, stage, record, userp, 0, 0); });
  return answer;
}

} // namespace

int cm_has_parse_control_fcn(cmop deal, int own_too) {
  if (!fcn_of(cm_thread_get_matriarch_cmop(deal))) return 0;
  return !own_too || fcn_of(deal) ? 1 : 0;
}

void cm_call_parse_control_fcn(cmop deal, int32_t stage) {
  cmo_deal_header &h = deal->hdr;
  const ocmo_callback_fcn fcn = fcn_of(cm_thread_get_matriarch_cmop(deal));
  if (!fcn || stage <= h.parse_control_stage) return;
  h.parse_control_stage = stage;
  OCMOMISC_ALTEROPT *opt = deal->alteropt;
  int32_t record[CMO_PCR_WORDS] = {deal->open_mode, opt ? opt->alto_ignore_descriptive_info : 0,
                                   0};
  h.requested_mode = 0;
  store_deal_kind(deal);
  if (!call_user(deal, fcn, stage, record)) return;
  if (record[CMO_PCR_MODE] != deal->open_mode) {
    if (record[CMO_PCR_MODE] == 0 || record[CMO_PCR_MODE] == 5) {
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_PARSE_CONTROL_MODE, "", "");
      return;
    }
    deal->open_mode = static_cast<uint8_t>(record[CMO_PCR_MODE]);
  }
  if (opt && record[CMO_PCR_DESCRIPTIVE] != opt->alto_ignore_descriptive_info &&
      !h.pass_thru_tranche)
    opt->alto_ignore_descriptive_info = record[CMO_PCR_DESCRIPTIVE];
}
