// The public index-forecast entries: ocmo_set_index_forecast and ocmo_index_set.
#include <algorithm>
#include <cstdlib>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_index_set.h"
#include "api/portfolio/portfolio_memory.h"
#include "api/recorder/call_recorder.h"
#include "api/support/index_forecasts.h"
#include "deal/errors/error_checking.h"
#include "deal/record/deal_vectors.h"

namespace {

const char kRump[] = "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: attempt to use \"rump\" ocmo;  may "
                     "only use topmost deal ocmo.";
const char kPortfolioMethod[] =
    "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: Index forecast method "
    "OCMOINDEX_FCAST_FOR_PORTFOLIO_DM is valid only for portfolio reporting OCMO structures.";
const char kNegativeCount[] = "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: length of the vector of "
                              "index forecast rates nindex_rates < 0 ";
const char kPortfolioNeedsMethod[] =
    "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: Index forecast method must be set to "
    "OCMOINDEX_FCAST_FOR_PORTFOLIO_DM for portfolio pricing.";
const char kPortfolioIndexZero[] =
    "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: Use index number 0 when supplying index rates to use "
    "for discount margin in porfolio pricing.";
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

// The first index the deal references; 0 when it references none.
int32_t first_referenced_index(cmop deal) {
  for (int32_t i = 0; deal->vindex_info && i <= deal->cmo_nindex_info; ++i) {
    const cmo_vindex_info *rec = deal->vindex_info[i];
    if (rec && rec->use.cmi_used != 0) return i;
  }
  return 0;
}

// A portfolio's discount-margin forecast, given on its report handle, becomes the internal
// deal's own: a monthly forecast anchored a month before the internal deal's current date, for
// the first index the internal deal references. The internal record's vectors are the
// portfolio's (C allocator), released with the portfolio. False when the forecast is refused;
// `index` gets the internal deal's index.
bool take_portfolio_forecast(OCMO *report, OCMO *internal, int32_t *index) {
  cmop deal = internal->ocmo_cmop;
  const OCMO_INDEX_FCAST *given = report->ocmo_index_fcastp;
  if (given && given->inf_nindex_rates != 0 &&
      given->inf_index_fcast_method != OCMOINDEX_FCAST_FOR_PORTFOLIO_DM) {
    refuse(deal, kPortfolioNeedsMethod);
    return false;
  }
  if (*index != 0) {
    refuse(deal, kPortfolioIndexZero);
    return false;
  }
  OCMO_INDEX_FCAST *own = internal->ocmo_index_fcastp;
  const int32_t n = given ? given->inf_nindex_rates : 0;
  own->inf_index_fcast_method = OCMOINDEX_FCAST_MONTHLY_ANCHORED;
  own->inf_nindex_rates = n;
  std::free(own->inf_vindex_rates);
  own->inf_vindex_rates = portf_new<double>(static_cast<size_t>(std::max(n, 0)) + 1);
  if (given && given->inf_vindex_rates)
    std::copy_n(given->inf_vindex_rates, std::max(n, 0) + 1, own->inf_vindex_rates);
  if (!own->inf_vindex_dates) {
    own->inf_vindex_dates = portf_new<long>(2);
    own->inf_vindex_dates[1] =
        ocmo_YyyyMmDd_addmo(static_cast<int32_t>(internal->ocmo_current_deal_date), -1);
  }
  *index = first_referenced_index(deal);
  return true;
}

void set_index_forecast(OCMO *h, int32_t index) {
  cmop deal = h->ocmo_cmop;
  const OCMO_INDEX_FCAST *fc = h->ocmo_index_fcastp;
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

// On a portfolio's report handle the forecast is the internal deal's: the call runs on the
// internal deal's handle, and the report handle's checks are raised inside its entry shell,
// so that a refused forecast is reported as an error of that handle.
extern "C" OCMO_API void ocmo_set_index_forecast(OCMO *ocmop, int32_t index) {
  OCMO *report = ocmop && ocmop->ocmo_portf_ocmop ? ocmop : nullptr;
  OCMO *h = report ? report->ocmo_portf_ocmop : ocmop;
  ocmo_entry(h, "OCMO_SET_INDEX_FORECAST", [&] {
    if (report && !take_portfolio_forecast(report, h, &index)) return;
    set_index_forecast(h, index);
  });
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
