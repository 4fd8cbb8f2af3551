// The index forecasts of a run.
#include "api/support/index_vectors.h"

#include <cstring>

#include "api/ocmo_index_set.h"
#include "api/recorder/call_recorder.h"
#include "api/support/index_forecasts.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/errdie.h"
#include "deal/errors/user_callback.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "payment/interest/index_values.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_INDEX_SET_NOT_CALLED[] =
    "OCMO_INDEX_SET should be called from your index-setting function.";

namespace {

// The texts the handle's current sub-name shows; the handle only reads them.
char kNoName[] = "NONAME";
char kMultiple[] = "MULTIPLE";

bool is_whole_index(const cmihist *h) { return cm_is_whole_index_name(h->cmihist_name); }

// The index's current value (else its initial value, else its default value) as a one-rate
// forecast, for the sub-name the handle names (the index as a whole for "MULTIPLE").
void set_default_forecast(OCMO *h, int32_t i, const cmo_vindex_info *rec) {
  const char *sub = h->ocmo_index_current_subname;
  const char *subname = sub && std::strcmp(sub, kMultiple) != 0 ? sub : nullptr;
  const double v = cm_current_or_default_index_val(h->ocmo_cmop, rec, i, subname);
  double rates[2] = {v, v};
  // The store sees the forecast as the library's own default; the caller's flag comes back
  // afterwards, also when the store raises.
  OCMO_INDEX_FCAST *f = h->ocmo_index_fcastp;
  if (!f) return ocmo_index_set(h, i, 1, rates);
  const cm_restore_on_exit<int32_t> flag(f->inf_default_flag, 1);
  ocmo_index_set(h, i, 1, rates);
}

void ask_callback(OCMO *h, int32_t i, ocmo_index_fcn_t fcn) {
  cmop deal = h->ocmo_cmop;
  const bool recorded = isr_recording_active(h);
  if (recorded) isr_record_callback_start(h, i);
  cm_call_user_callback(deal, [&] { fcn(h, i); });
  if (recorded) isr_record_callback_end(h);
  if (cm_index_forecast_stored(deal, i) || cm_thread_get_cmoerrp(deal)->errchk_level < 0) return;
  cmo_error_checking_scope bracket(deal);
  cm_errdie(deal, 0, nullptr, CMO_MSG_INDEX_SET_NOT_CALLED, "", "");
}

void set_forecast(OCMO *h, int32_t i, const cmo_vindex_info *rec, ocmo_index_fcn_t fcn) {
  if (fcn)
    ask_callback(h, i, fcn);
  else
    set_default_forecast(h, i, rec);
}

} // namespace

int32_t cmo_calc_nindexes_referenced(cmop deal) {
  if (!deal->vindex_info) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i <= deal->cmo_nindex_info; ++i)
    if (cm_index_referenced(deal->vindex_info[i])) ++n;
  return n;
}

void ocmo_setup_index_vects(OCMO *h, ocmo_index_fcn_t fcn) {
  cmop deal = h->ocmo_cmop;
  h->ocmo_index_current_subname = kNoName;
  if (!deal->vindex_info) return;
  for (int32_t i = 0; i <= deal->cmo_nindex_info; ++i) {
    const cmo_vindex_info *rec = deal->vindex_info[i];
    if (!rec || rec->use.cmi_used == 0) continue;
    cm_clear_index_forecasts(deal, i);
    bool asked = false;
    for (cmihist *sub = rec->use.cmi_histp; sub; sub = sub->cmihist_next) {
      if (is_whole_index(sub)) continue;
      h->ocmo_index_current_subname = sub->cmihist_name;
      set_forecast(h, i, rec, fcn);
      asked = true;
    }
    if (asked) continue;
    h->ocmo_index_current_subname = kMultiple;
    set_forecast(h, i, rec, fcn);
  }
}
