// The public index-forecast entries: ocmo_set_index_forecast and ocmo_index_set.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_index_set.h"
#include "api/recorder/call_recorder.h"
#include "api/support/index_forecasts.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/not_supported.h"

namespace {

const char kRump[] = "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: attempt to use \"rump\" ocmo;  may "
                     "only use topmost deal ocmo.";
const char kPortfolioMethod[] =
    "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: Index forecast method "
    "OCMOINDEX_FCAST_FOR_PORTFOLIO_DM is valid only for portfolio reporting OCMO structures.";
const char kNegativeCount[] = "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: length of the vector of "
                              "index forecast rates nindex_rates < 0 ";
const char kInPmtMode[] =
    "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET:  Can't be called within Pmt_to_pmt mode;\nInstead, "
    "return the index's value from your index-setting function.";

constexpr int32_t kRunComplete = 4;

void refuse(cmop deal, const char *message) { cm_errdie(deal, 0, nullptr, message, "", ""); }

// A payment-by-payment run asks for index values through the index callback's answer, except
// while its set-up asks for them.
bool refused_in_pmt_mode(OCMO *h) {
  const int32_t mode = h->ocmo_pmt_to_pmt_mode;
  if (mode == 0 || mode == OCMO_PMT_TO_PMT_ASKS_INDEXES || h->ocmo_run_stage >= kRunComplete)
    return false;
  cmop deal = h->ocmo_cmop;
  if (cm_thread_get_cmoerrp(deal)->errchk_level < 0) return false;
  cmo_error_checking_scope bracket(deal);
  refuse(deal, kInPmtMode);
  return true;
}

void set_index_forecast(OCMO *h, int32_t index) {
  cmop deal = h->ocmo_cmop;
  const OCMO_INDEX_FCAST *fc = h->ocmo_index_fcastp;
  if (h->ocmo_portf_ocmop) {
    cm_not_supported(deal, "Portfolio index forecasts", "ocmo_set_index_forecast");
    return;
  }
  if (h->ocmo_parent_ocmop) return refuse(deal, kRump);
  if (fc->inf_index_fcast_method == OCMOINDEX_FCAST_FOR_PORTFOLIO_DM)
    return refuse(deal, kPortfolioMethod);
  // Only a forecast the caller hands over is recorded: the default one needs no replay.
  const bool recorded = fc->inf_vindex_rates && isr_recording_active(h);
  if (fc->inf_vindex_rates && fc->inf_nindex_rates < 0) return refuse(deal, kNegativeCount);
  if (recorded) {
    isr_record_step_settings(h, ISR_CALL_SET_INDEX_FORECAST, ISR_DEST_SET, nullptr);
    isr_record_call(h, ISR_CALL_SET_INDEX_FORECAST, static_cast<void *>(h), index);
  }
  if (!refused_in_pmt_mode(h)) {
    const char *subname = fc->inf_vindex_rates ? h->ocmo_index_current_subname : nullptr;
    cmo_iset_index_forecast(deal, index, subname, fc);
  }
  if (recorded) isr_record_end_call(h, ISR_CALL_SET_INDEX_FORECAST);
}

using index_set_provider_fcn = void (*)(OCMO *, int32_t, int32_t, double *);

// The forecast record lends the caller's vector only for the nested call: however that call
// ends, the record keeps neither the count nor the pointer.
struct lent_rates {
  OCMO_INDEX_FCAST *fc;
  ~lent_rates() {
    fc->inf_nindex_rates = 0;
    fc->inf_vindex_rates = nullptr;
  }
};

} // namespace

extern "C" OCMO_API void ocmo_set_index_forecast(OCMO *ocmop, int32_t index) {
  ocmo_entry(ocmop, "OCMO_SET_INDEX_FORECAST", [&] { set_index_forecast(ocmop, index); });
}

extern "C" OCMO_API void ocmo_index_set(OCMO *ocmop, int32_t index, int32_t n_rates,
                                        double *rates) {
  const ocmo_entry_spec spec{"OCMO_INDEX_SET", "ocmo_index_set", ocmo_outsrc_rule::slot,
                             OUTSRC_INDEX_SET};
  ocmo_entry(
      ocmop, spec,
      [&] {
        OCMO_INDEX_FCAST *fc = ocmop->ocmo_index_fcastp;
        const lent_rates lend{fc};
        fc->inf_index_fcast_method = OCMOINDEX_FCAST_BY_PERIOD;
        fc->inf_nindex_rates = n_rates;
        fc->inf_vindex_rates = rates;
        ocmo_set_index_forecast(ocmop, index);
      },
      [&](ocmo_callback_fcn f) {
        reinterpret_cast<index_set_provider_fcn>(f)(ocmop, index, n_rates, rates);
      });
}
