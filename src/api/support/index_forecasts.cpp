// The index forecasts a run's set-up stores.
#include "api/support/index_forecasts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "api/handle/cashflows_scenarios.h"
#include "api/ocmo_index_set.h"
#include "api/support/results_store.h"
#include "clock/index_cells.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "deal/record/deal_alloc.h"
#include "util/calendar.h"

const char CMO_MSG_FCAST_NEEDS_VECTORS[] =
    "index_fcast_methods OCMOINDEX_FCAST_EXPLICIT_DATES/OCMOINDEX_FCAST_MONTHLY_ANCHORED require "
    "both ocmo_index_fcastp->inf_vindex_rates and ocmo_index_fcastp->inf_vindex_dates ";
const char CMO_MSG_FCAST_NEEDS_TWO_RATES[] =
    "index_fcast_methods OCMOINDEX_FCAST_EXPLICIT_DATES/OCMOINDEX_FCAST_MONTHLY_ANCHORED require "
    "ocmo_index_fcastp->inf_nindex_rates > 1";
const char CMO_MSG_FCAST_BAD_ANCHOR[] =
    "Index forecast: incorrect date ocmo_index_fcastp->inf_vindex_dates[1]=%ld ";
const char CMO_MSG_FCAST_BAD_DATE[] =
    "Index forecast: incorrect date ocmo_index_fcastp->inf_vindex_dates[%d]=%ld ";
const char CMO_MSG_FCAST_DATES_INCREASE[] =
    "Index forecast dates should increase:  ocmo_index_fcastp->inf_vindex_dates[%d]=%ld  "
    "ocmo_index_fcastp->inf_vindex_dates[%d]=%ld";
const char CMO_MSG_FCAST_BAD_METHOD[] = "bad index_fcastp->inf_index_forecast_method";

namespace {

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

// The scenario slot a store fills: the scenario the deal runs.
int32_t run_slot(cmop deal) {
  const int32_t s = cm_run_scenario(deal);
  return s >= 0 && s < OCMO_SET_ITH_SCENARIO_BASE ? s : 0;
}

// Every named forecast of the index gets at least `count` slots: the slots of all sub-names
// grow together, so that a scenario number means the same slot in each.
bool grow_slots(cmop deal, cmo_vindex_info *rec, int32_t count) {
  for (cmifcast *f = rec->use.cmi_fcastp; f; f = f->cmifcast_next) {
    if (f->fc_nslots >= count) continue;
    cmifcast_slot *grown = cmo_alloc_vector<cmifcast_slot>(deal, count);
    if (!grown) return false;
    std::copy(f->fc_slots, f->fc_slots + f->fc_nslots, grown);
    std::fill(grown + f->fc_nslots, grown + count, cmifcast_slot{});
    cmo_release(deal, f->fc_slots);
    f->fc_slots = grown;
    f->fc_nslots = count;
  }
  return true;
}

// Slots for scenario `slot`: at least the deal's stored scenarios, and never fewer than one.
bool ensure_slot(cmop deal, cmo_vindex_info *rec, int32_t slot) {
  return grow_slots(deal, rec, std::max({slot + 1, deal->store.n_scen_dskiop, 1}));
}

// Releases one scenario's forecast of a sub-name, with the vector record the look-up reads: the
// index, the sub-name's current forecast and child deals handed the vector let go of it.
void drop(cmop deal, cmo_vindex_info *rec, cmifcast *f, int32_t slot) {
  if (slot >= f->fc_nslots || !f->fc_slots[slot].fs_block) return;
  cmifcast_slot &sl = f->fc_slots[slot];
  if (rec->fc.ix_vect == sl.fs_vect) cm_index_forecast_let_go(rec->fc);
  if (f->fc_vect == sl.fs_vect) cm_named_forecast_let_go(*f);
  cm_children_let_go_of_index_vector(deal, sl.fs_vect);
  cmo_release(deal, sl.fs_block);
  sl = cmifcast_slot{};
}

// Scenario `slot`'s forecasts become the current ones of every sub-name; the index's own is the
// one stored last for the scenario (none when nothing is stored for it). A forecast that is
// current already keeps its use state (the cells a callback has filled so far).
void make_current(cmo_vindex_info *rec, int32_t slot) {
  const cmifcast_slot *latest = nullptr;
  for (cmifcast *f = rec->use.cmi_fcastp; f; f = f->cmifcast_next) {
    const cmifcast_slot *sl = slot < f->fc_nslots ? &f->fc_slots[slot] : nullptr;
    const bool held = sl && sl->fs_block;
    if (held && (!latest || sl->fs_stamp > latest->fs_stamp)) latest = sl;
    if (f->fc_vect == (held ? sl->fs_vect : nullptr)) continue;
    cm_named_forecast_let_go(*f);
    if (!held) continue;
    f->fc_vrates = sl->fs_block;
    f->fc_vect = sl->fs_vect;
    f->fc_n = sl->fs_n;
    f->fc_vect_len = 0;
    f->fc_sched_pos = 0;
    f->fc_filled = f->fc_n;
  }
  if (rec->fc.ix_vect == (latest ? latest->fs_vect : nullptr)) return;
  cm_index_forecast_let_go(rec->fc);
  if (!latest) return;
  rec->fc.ix_vect = latest->fs_vect;
  rec->fc.ix_filled = latest->fs_n;
}

// The index keeps forecasts for the scenario (its sub-names' slots grow together; one appended
// since has none).
bool keeps_slot(const cmo_vindex_info &rec, int32_t slot) {
  for (const cmifcast *f = rec.use.cmi_fcastp; f; f = f->cmifcast_next)
    if (slot >= 0 && slot < f->fc_nslots) return true;
  return false;
}

// The next store order of scenario `slot` within the index.
uint32_t next_stamp(const cmo_vindex_info *rec, int32_t slot) {
  uint32_t top = 0;
  for (const cmifcast *f = rec->use.cmi_fcastp; f; f = f->cmifcast_next)
    if (slot < f->fc_nslots && f->fc_slots[slot].fs_block)
      top = std::max(top, f->fc_slots[slot].fs_stamp);
  return top + 1;
}

// Cells of the rates block that hold the vector record placed after the rates.
constexpr int64_t kRecordCells =
    (static_cast<int64_t>(sizeof(cmo_index_vector)) + sizeof(double) - 1) / sizeof(double);
static_assert(alignof(cmo_index_vector) <= alignof(double));
static_assert(std::is_trivially_destructible_v<cmo_index_vector>);
static_assert(alignof(int32_t) <= alignof(double));

// The forecast as the copy makes it before it is stored: `count` rates (cell 0 the current
// value) and, for a dated schedule, as many dates (date 0 is 0).
struct forecast_copy {
  const double *rates = nullptr; // NULL: zeros
  int32_t count = 0;
  const long *dates = nullptr; // NULL: a monthly vector
  // Monthly anchored forecasts: cells 1 to `lead` repeat rate 0, cell j after them takes rate
  // j - lead + shift (the last rate when that is beyond the given ones).
  int32_t lead = 0;
  int32_t shift = 0;
  bool anchored = false;
  uint8_t proxy_ok = 0;
};

double anchored_rate(const forecast_copy &c, int32_t n, int32_t j) {
  if (j == 0 || j <= c.lead) return c.rates[0];
  return c.rates[std::min(j - c.lead + c.shift, n - 1)];
}

// Stores the copy as scenario `slot`'s forecast of the sub-name: its rates and, in the same
// block after them, the vector record that the index look-up and the ARM conversion read (and a
// schedule's dates after that). One block keeps one owner: the slot, which the index's teardown
// releases. The scenario's forecasts become current, this one the index's own.
void store(cmop deal, cmo_vindex_info *rec, cmifcast *f, int32_t slot, const forecast_copy &c,
           int32_t n) {
  const int64_t cells = c.count;
  const int64_t date_cells = c.dates ? (cells + 1) / 2 : 0;
  double *block = cmo_alloc_vector<double>(deal, cells + kRecordCells + date_cells);
  if (!block) return;
  for (int32_t j = 0; c.rates && j < c.count; ++j)
    block[j] = c.anchored ? anchored_rate(c, n, j) : c.rates[j];
  auto *v = new (block + cells) cmo_index_vector();
  v->iv_values = block;
  v->iv_count = c.count;
  v->iv_proxy_ok = c.proxy_ok;
  if (c.dates) {
    v->iv_dates = reinterpret_cast<int32_t *>(block + cells + kRecordCells);
    v->iv_dates[0] = 0;
    for (int32_t j = 1; j < c.count; ++j) v->iv_dates[j] = static_cast<int32_t>(c.dates[j]);
    v->iv_kind = CMO_INDEX_VECT_SCHEDULE;
  }
  f->fc_slots[slot] = cmifcast_slot{block, v, c.count - 1, next_stamp(rec, slot)};
  make_current(rec, slot);
}

// Cells a sub-index's default forecast holds at least: every period a run can project.
constexpr int32_t kDefaultForecastCells = 1237;

// The block of a default forecast: `cells` zeros (the monthly rates the old vector of the slot
// held kept at their cells) and the vector record after them.
double *default_block(cmop deal, const cmifcast_slot &old, int32_t cells) {
  double *block = cmo_alloc_vector<double>(deal, cells + kRecordCells);
  if (!block) return nullptr;
  std::fill(block, block + cells, 0.0);
  if (old.fs_block && old.fs_vect->iv_kind != CMO_INDEX_VECT_SCHEDULE)
    std::copy_n(old.fs_block, std::min(old.fs_vect->iv_count, cells), block);
  return block;
}

// Sub-index `x` gets scenario `slot`'s default forecast of `count` cells: the forecast it holds
// for the scenario when that is a monthly vector of at least `count` cells (it then counts
// `count`), else a new vector of at least kDefaultForecastCells cells. Its stamp stays below the
// whole index's forecast, which remains the index's own.
void default_forecast(cmop deal, cmo_vindex_info *rec, cmifcast *x, int32_t slot, int32_t count,
                      uint8_t proxy_ok) {
  cmifcast_slot &sl = x->fc_slots[slot];
  if (sl.fs_block && sl.fs_vect->iv_kind != CMO_INDEX_VECT_SCHEDULE &&
      sl.fs_vect->iv_count >= count) {
    sl.fs_vect->iv_count = count;
    sl.fs_n = count - 1;
    return;
  }
  const int32_t cells = std::max(count, kDefaultForecastCells);
  double *block = default_block(deal, sl, cells);
  if (!block) return;
  drop(deal, rec, x, slot);
  auto *v = new (block + cells) cmo_index_vector();
  v->iv_values = block;
  v->iv_count = count;
  v->iv_proxy_ok = proxy_ok;
  sl = cmifcast_slot{block, v, count - 1, 0};
}

// A forecast stored for the index as a whole gives every sub-index a forecast of its own for
// the scenario, as long as the index's and none of its cells filled yet: a run paid month by
// month asks the caller's callback for each sub-index's cells into that sub-index's vector, so
// that sub-indexes never read cells another sub-index's answers filled.
void default_sub_index_forecasts(cmop deal, cmo_vindex_info *rec, const cmifcast *whole,
                                 int32_t slot) {
  if (slot >= whole->fc_nslots || !whole->fc_slots[slot].fs_vect) return;
  const cmo_index_vector &w = *whole->fc_slots[slot].fs_vect;
  for (cmifcast *x = rec->use.cmi_fcastp; x; x = x->cmifcast_next)
    if (x != whole && slot < x->fc_nslots)
      default_forecast(deal, rec, x, slot, w.iv_count, w.iv_proxy_ok);
  make_current(rec, slot);
  for (cmifcast *x = rec->use.cmi_fcastp; x; x = x->cmifcast_next) {
    if (x == whole || !x->fc_vect) continue;
    x->fc_n = x->fc_vect->iv_count - 1;
    x->fc_vect_len = 0;
    x->fc_sched_pos = 0;
    x->fc_filled = 0;
  }
}

// A stored rate below the index's FLOOR is raised to it, unless the deal ignores index caps
// and floors. The environment keeps 0 for a FLOOR not given: a forecast of negative rates for
// an index without one stays as the caller gave it.
void floor_rates(cmop deal, int32_t index, cmifcast *f) {
  double floor = 0.0;
  if (!f->fc_vrates || !f->fc_vect || (deal->ocmop && deal->ocmop->ocmo_ignore_index_capflrs) ||
      !cm_index_env_floor(deal, index, floor) || floor == 0.0)
    return;
  for (int32_t j = 0; j < f->fc_vect->iv_count; ++j)
    if (f->fc_vrates[j] < floor) f->fc_vrates[j] = floor;
}

// The index's kind is its use bits: kind 1 is an index that only coupons (of tranches, blocks
// or pools) use. Such an index accepts a dated forecast of 0 rates, taken by period.
constexpr uint8_t kCouponOnlyKind = 1;
bool coupon_only(const cmo_vindex_info *rec) {
  return rec->use.cmi_referenced_by_flag == kCouponOnlyKind;
}

bool dated_forecast_usable(cmop deal, const cmo_vindex_info *rec, const OCMO_INDEX_FCAST *fc) {
  if (!fc->inf_vindex_rates || !fc->inf_vindex_dates) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_FCAST_NEEDS_VECTORS, "", "");
    return false;
  }
  if (fc->inf_nindex_rates <= 1 && !(fc->inf_nindex_rates == 0 && coupon_only(rec))) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_FCAST_NEEDS_TWO_RATES, "", "");
    return false;
  }
  return true;
}

// A caller's date: yyyymmdd within the years the calendar knows.
bool valid_date(long d) { return d > 0 && d <= INT32_MAX && valid_yyyymmdd(static_cast<int32_t>(d)); }

// A monthly forecast anchored at the month of date 1, the month of rate 1: the vector is
// aligned so that cell 2 is the month of the deal's first payment date. An anchor in that
// month or later repeats rate 0 up to the anchor; an earlier anchor drops the months before;
// one so early that fewer than two cells remain keeps only the last rate.
bool anchored_copy(cmop deal, const OCMO_INDEX_FCAST *fc, forecast_copy &c) {
  const long anchor = fc->inf_vindex_dates[1];
  if (!valid_date(anchor)) {
    cm_errdief(deal, 0, CMO_MSG_FCAST_BAD_ANCHOR, anchor);
    return false;
  }
  const int32_t n = fc->inf_nindex_rates;
  const int32_t d = modiff_yyyymmdd(deal->clock.first_paydate, static_cast<int32_t>(anchor)) - 1;
  c.anchored = true;
  if (d < 0) {
    c.count = n - d;
    c.lead = -d;
  } else if (n - d >= 2) {
    c.count = n - d;
    c.shift = d;
  } else {
    c.count = 2;
    c.shift = n; // cell 1 takes the last rate
  }
  return true;
}

// A schedule whose rate i holds from date i: the dates must be valid and increase. Date 0 is
// not read (it is stored as 0), so date 1 is compared with 0 only.
bool explicit_dates_copy(cmop deal, const OCMO_INDEX_FCAST *fc, forecast_copy &c) {
  const int32_t n = fc->inf_nindex_rates;
  const long *dates = fc->inf_vindex_dates;
  for (int32_t i = 1; i < n; ++i) {
    if (!valid_date(dates[i])) {
      cm_errdief(deal, 0, CMO_MSG_FCAST_BAD_DATE, i, dates[i]);
      return false;
    }
    const long before = i == 1 ? 0 : dates[i - 1];
    if (dates[i] <= before) {
      cm_errdief(deal, 0, CMO_MSG_FCAST_DATES_INCREASE, i - 1, before, i, dates[i]);
      return false;
    }
  }
  c.count = n;
  c.dates = dates;
  return true;
}

// An index that takes its current value from the forecast (cell 0 of its forecast serves for
// every date) gets the forecast's first forecast value, cell 1, as that current value, unless
// the deal as a whole reads cell 0 of every forecast (USE_VINDEX0): the caller then gives
// cell 0 as the value it wants.
void current_value_from_forecast(cmop deal, const cmo_vindex_info *rec, cmifcast *f) {
  if (!rec->fc.ix_use_vindex0 || deal->use_vindex0 || !f->fc_vect || f->fc_vect->iv_count < 2)
    return;
  f->fc_vrates[0] = f->fc_vrates[1];
}

} // namespace

void cmo_icopy_index_fcast(cmop deal, int32_t index, cmifcast *buffer, cmo_vindex_info *rec,
                           const OCMO_INDEX_FCAST *fc) {
  const int32_t slot = run_slot(deal);
  if (!ensure_slot(deal, rec, slot)) return;
  drop(deal, rec, buffer, slot);
  make_current(rec, slot);
  const int32_t n = fc->inf_nindex_rates;
  forecast_copy c;
  c.rates = fc->inf_vindex_rates;
  c.proxy_ok = n == 0 ? 1 : static_cast<uint8_t>(fc->inf_default_flag & 0xff);
  if (n < 0) return;
  int32_t method = fc->inf_index_fcast_method;
  if (n == 0 && c.rates && method != OCMOINDEX_FCAST_BY_PERIOD) {
    // A dated method has no cells to place 0 rates on: an index of kind 1 takes them by period
    // (its current value alone); for any other index there is nothing to copy.
    if (!coupon_only(rec)) {
      cm_errdie(deal, 0, nullptr, CMO_MSG_FCAST_NEEDS_TWO_RATES, "", "");
      return;
    }
    method = OCMOINDEX_FCAST_BY_PERIOD;
  }
  c.count = n + 1;
  if (c.rates) {
    bool copied = true;
    switch (method) {
    case OCMOINDEX_FCAST_BY_PERIOD:
      break;
    case OCMOINDEX_FCAST_MONTHLY_ANCHORED:
      copied = anchored_copy(deal, fc, c);
      break;
    case OCMOINDEX_FCAST_EXPLICIT_DATES:
      // The coupons then find their index need dates at every pay date.
      deal->items.index_fcast_copied = 1;
      copied = explicit_dates_copy(deal, fc, c);
      break;
    default:
      cm_errdie(deal, 0, nullptr, CMO_MSG_FCAST_BAD_METHOD, "", "");
      copied = false;
    }
    if (!copied) return;
  }
  store(deal, rec, buffer, slot, c, n);
  if (c.rates) floor_rates(deal, index, buffer);
  current_value_from_forecast(deal, rec, buffer);
}

void cmo_iset_index_forecast(cmop deal, int32_t index, const char *subname,
                             const OCMO_INDEX_FCAST *fc) {
  cmo_vindex_info *rec = cm_get_cmip(deal, index);
  if (!rec) return;
  if (fc->inf_index_fcast_method != OCMOINDEX_FCAST_BY_PERIOD &&
      !dated_forecast_usable(deal, rec, fc))
    return;
  cmifcast *f = forecast_of(deal, rec, subname ? subname : kWholeIndex);
  if (!f) return;
  cmo_icopy_index_fcast(deal, index, f, rec, fc);
  if (!subname) default_sub_index_forecasts(deal, rec, f, run_slot(deal));
}

void cm_clear_index_forecasts(cmop deal, int32_t index) {
  cmo_vindex_info *rec = cm_get_cmip(deal, index);
  if (!rec) return;
  const int32_t slot = run_slot(deal);
  for (cmifcast *f = rec->use.cmi_fcastp; f; f = f->cmifcast_next) drop(deal, rec, f, slot);
  make_current(rec, slot);
}

void cm_select_index_forecasts(cmop deal, int32_t scenario) {
  for (int32_t i = 0; deal->vindex_info && i <= deal->cmo_nindex_info; ++i) {
    cmo_vindex_info *rec = deal->vindex_info[i];
    if (rec && keeps_slot(*rec, scenario)) make_current(rec, scenario);
  }
}

bool cm_index_forecast_stored(cmop deal, int32_t index) {
  cmo_vindex_info *rec = cm_get_cmip(deal, index);
  if (!rec) return false;
  for (const cmifcast *f = rec->use.cmi_fcastp; f; f = f->cmifcast_next)
    if (f->fc_vrates) return true;
  return false;
}

bool cm_is_whole_index_name(const char *name) { return std::strcmp(name, "NONAME") == 0; }
