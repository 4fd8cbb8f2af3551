#include "analytics/stats/disc_margin.h"

#include <vector>

#include "analytics/stats/bracket_search.h"
#include "analytics/stats/stats_core.h"
#include "api/ocmo_index_set.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "util/calendar.h"

const char CM_DM_MSG_FCAST_METHOD[] =
    " OCMO_DISC_MARGIN_OVER_EXPLICIT_FCAST_VECT supports only OCMOINDEX_FCAST_MONTHLY_ANCHORED "
    "index_fcast_method ";
const char CM_DM_MSG_FCAST_VECTORS[] =
    "index_fcast_method OCMOINDEX_FCAST_MONTHLY_ANCHORED requires both "
    "ocmo_index_fcastp->inf_vindex_rates and ocmo_index_fcastp->inf_vindex_dates ";
const char CM_DM_MSG_FCAST_COUNT[] = "index_fcast_method OCMOINDEX_FCAST_MONTHLY_ANCHORED require "
                                     "ocmo_index_fcastp->inf_nindex_rates > 1";
const char CM_DM_MSG_FCAST_DATE[] =
    "Index forecast: incorrect date ocmo_index_fcastp->inf_vindex_dates[1]=%ld ";
const char CM_DM_MSG_BAD_INDEX[] = "OCMO_STAT: bad index used in disc_margin_over_index #";

namespace {

constexpr double kNotComputable = 9999999.0;

// The fixed tries of the margin search after the one around the guess: the likeliest margins
// first, then ever wider brackets on either side.
constexpr cm_search_bracket kMarginBrackets[] = {
    {0.0, -1.0, 4.0, 1e-9, 1e-10},       {4.0, 3.9, 20.0, 1e-6, 1e-7},
    {-1.0, -20.0, -0.9, 1e-6, 1e-7},     {-20.0, -80.0, -19.9, 1e-6, 1e-7},
    {-80.0, -200.0, -79.9, 1e-6, 1e-7},  {20.0, 19.9, 100.0, 1e-6, 1e-7},
    {1000.0, 99.9, 30000.0, 1e-6, 1e-7},
};

// The explicit forecast must be a monthly anchored vector of two or more rates from a valid
// first date. False when a check failed and its error came back.
bool explicit_forecast_usable(cmop deal) {
  const OCMO *h = deal->ocmop;
  const OCMO_INDEX_FCAST *f = h ? h->ocmo_index_fcastp : nullptr;
  if (!f || f->inf_index_fcast_method != OCMOINDEX_FCAST_MONTHLY_ANCHORED) {
    cm_errdief(deal, 0, "%s", CM_DM_MSG_FCAST_METHOD);
    return false;
  }
  if (!f->inf_vindex_rates || !f->inf_vindex_dates) {
    cm_errdie(deal, 0, nullptr, CM_DM_MSG_FCAST_VECTORS, "", "");
    return false;
  }
  if (f->inf_nindex_rates < 2) {
    cm_errdie(deal, 0, nullptr, CM_DM_MSG_FCAST_COUNT, "", "");
    return false;
  }
  if (!valid_yyyymmdd(static_cast<int32_t>(f->inf_vindex_dates[1]))) {
    cm_errdief(deal, 0, CM_DM_MSG_FCAST_DATE, f->inf_vindex_dates[1]);
    return false;
  }
  return true;
}

// A deal index number, the deal's records extended from the environment first when they do not
// reach it. A caller-supplied record may name any index. False when the error came back.
bool deal_index_usable(cmop deal, int32_t index) {
  auto inside = [&] { return index >= 0 && index <= deal->cmo_nindex_info; };
  if (inside()) return true;
  cm_fill_deal_extended_index_info(deal);
  if (inside() || deal->stats.stats_trno == CMO_STATS_TRNO_STATSPARAM) return true;
  cm_errdieno(deal, CM_DM_MSG_BAD_INDEX, index);
  return false;
}

double margin_from_price(cmop deal, double price, double guess) {
  std::vector<cm_search_bracket> tries;
  if (guess != 0.0) tries.push_back({guess, guess - 1.0, guess + 1.0, 1e-9, 1e-10});
  tries.insert(tries.end(), std::begin(kMarginBrackets), std::end(kMarginBrackets));
  return cm_bracket_search(deal, cm_stats_docalc_fcn, price, tries);
}

} // namespace

double cm__disc_margin(cmop deal, int32_t from_margin, double value, int32_t index, int32_t freq,
                       double guess) {
  const mb *m = cm_thread_get_util_mbp(deal);
  if (!m || m->hd.mb_last_per - m->hd.mb_first_per <= 0) return kNotComputable;
  cmo_stats_fields &s = deal->stats;
  s.dm_index = index;
  s.dm_freq = static_cast<int8_t>(freq);
  s.stats_method = CMO_STATS_DISC_MARGIN;
  if (index == CM_DM_EXPLICIT_FCAST) {
    if (!explicit_forecast_usable(deal)) return kNotComputable;
  } else if (!deal_index_usable(deal, index)) {
    return kNotComputable;
  }
  if (from_margin) return cmo_stats_docalc(deal, value);
  return margin_from_price(deal, value, guess);
}
