// The index forecasts a run's set-up stores.
#include "api/support/index_forecasts.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "deal/record/deal_alloc.h"

const char CMO_MSG_FCAST_NEEDS_VECTORS[] =
    "index_fcast_methods OCMOINDEX_FCAST_EXPLICIT_DATES/OCMOINDEX_FCAST_MONTHLY_ANCHORED require "
    "both ocmo_index_fcastp->inf_vindex_rates and ocmo_index_fcastp->inf_vindex_dates ";
const char CMO_MSG_FCAST_NEEDS_TWO_RATES[] =
    "index_fcast_methods OCMOINDEX_FCAST_EXPLICIT_DATES/OCMOINDEX_FCAST_MONTHLY_ANCHORED require "
    "ocmo_index_fcastp->inf_nindex_rates > 1";

namespace {

constexpr int32_t kByPeriod = 0;
constexpr int32_t kMonthlyAnchored = 1;
constexpr int32_t kExplicitDates = 2;
const char kWholeIndex[] = "NONAME";

// The named forecast of the sub-name, made when the index has none of that name.
cmifcast *forecast_of(cmop deal, cmo_vindex_info *rec, const char *name) {
  cmifcast **tail = &rec->use.cmi_fcastp;
  for (; *tail; tail = &(*tail)->cmifcast_next)
    if (std::strcmp((*tail)->cmifcast_name, name) == 0) return *tail;
  cmifcast *f = cmo_alloc_record<cmifcast>(deal);
  if (!f) return nullptr;
  std::strncpy(f->cmifcast_name, name, sizeof f->cmifcast_name - 1);
  *tail = f;
  return f;
}

// Releases a named forecast's rates, and with them the vector record the look-up reads; the
// index's current forecast lets go of it too.
void drop(cmop deal, cmo_vindex_info *rec, cmifcast *f) {
  if (f->fc_vect && rec->fc.ix_vect == f->fc_vect) {
    rec->fc.ix_vect = nullptr;
    rec->fc.ix_filled = 0;
  }
  f->fc_vect = nullptr;
  cmo_release(deal, f->fc_vrates);
  f->fc_n = 0;
}

// Cells of the rates block that hold the vector record placed after the rates.
constexpr int64_t kRecordCells =
    (static_cast<int64_t>(sizeof(cmo_index_vector)) + sizeof(double) - 1) / sizeof(double);
static_assert(alignof(cmo_index_vector) <= alignof(double));
static_assert(std::is_trivially_destructible_v<cmo_index_vector>);

// Stores cells 0 to n (the caller's rates, zeros without them) as the named forecast's rates,
// and, in the same block after them, the monthly vector record that the index look-up and the
// ARM conversion read. One block keeps one owner: the rates, which the index's teardown
// releases. The record becomes the sub-name's forecast and the index's current forecast.
void store(cmop deal, cmo_vindex_info *rec, cmifcast *f, const double *rates, int32_t n) {
  const int64_t cells = static_cast<int64_t>(n) + 1;
  f->fc_vrates = cmo_alloc_vector<double>(deal, cells + kRecordCells);
  if (!f->fc_vrates) return;
  if (rates) std::memcpy(f->fc_vrates, rates, sizeof(double) * static_cast<size_t>(cells));
  f->fc_n = n;
  auto *v = new (f->fc_vrates + cells) cmo_index_vector();
  v->iv_values = f->fc_vrates;
  v->iv_count = static_cast<int32_t>(cells);
  f->fc_vect = v;
  f->fc_vect_len = 0;
  f->fc_sched_pos = 0;
  f->fc_filled = n;
  rec->fc.ix_vect = v;
  rec->fc.ix_vect_len = 0;
  rec->fc.ix_sched_pos = 0;
  rec->fc.ix_filled = n;
}

bool dated_forecast_usable(cmop deal, const OCMO_INDEX_FCAST *fc) {
  if (!fc->inf_vindex_rates || !fc->inf_vindex_dates) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_FCAST_NEEDS_VECTORS, "", "");
    return false;
  }
  if (fc->inf_nindex_rates <= 1) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_FCAST_NEEDS_TWO_RATES, "", "");
    return false;
  }
  return true;
}

} // namespace

void cmo_iset_index_forecast(cmop deal, int32_t index, const char *subname,
                             const OCMO_INDEX_FCAST *fc) {
  cmo_vindex_info *rec = cm_get_cmip(deal, index);
  if (!rec) return;
  const int32_t method = fc->inf_index_fcast_method;
  if (method == kMonthlyAnchored || method == kExplicitDates) {
    if (dated_forecast_usable(deal, fc))
      cm_not_supported(deal, "Index forecasts by date", "cmo_iset_index_forecast");
    return;
  }
  if (method != kByPeriod) {
    cm_not_supported(deal, "Index forecast method", "cmo_iset_index_forecast");
    return;
  }
  cmifcast *f = forecast_of(deal, rec, subname ? subname : kWholeIndex);
  if (!f) return;
  drop(deal, rec, f);
  const int32_t n = fc->inf_nindex_rates;
  if (n < 0) return;
  store(deal, rec, f, fc->inf_vindex_rates, n);
}

void cm_clear_index_forecasts(cmop deal, int32_t index) {
  cmo_vindex_info *rec = cm_get_cmip(deal, index);
  if (!rec) return;
  for (cmifcast *f = rec->use.cmi_fcastp; f; f = f->cmifcast_next) drop(deal, rec, f);
}

bool cm_index_forecast_stored(cmop deal, int32_t index) {
  cmo_vindex_info *rec = cm_get_cmip(deal, index);
  if (!rec) return false;
  for (const cmifcast *f = rec->use.cmi_fcastp; f; f = f->cmifcast_next)
    if (f->fc_vrates) return true;
  return false;
}

bool cm_is_whole_index_name(const char *name) { return std::strcmp(name, "NONAME") == 0; }
