// The deal's store of index forecasts, as far as a run's index set-up needs it: one forecast
// per index, sub-name and scenario (a monthly vector or a dated schedule), kept in the slots of
// the index's named forecasts (their vectors belong to the deal and leave with the index's use
// record). A store fills the slot of the scenario the deal runs (slot 0 unless it keeps
// scenarios) and makes that scenario's forecasts current; selecting a stored scenario makes its
// slot current again.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

struct cmifcast;
struct cmo_vindex_info;

// Texts of the store's checks.
extern const char CMO_MSG_FCAST_NEEDS_VECTORS[];
extern const char CMO_MSG_FCAST_NEEDS_TWO_RATES[];
extern const char CMO_MSG_FCAST_BAD_ANCHOR[];     // "... inf_vindex_dates[1]=%ld "
extern const char CMO_MSG_FCAST_BAD_DATE[];       // "... inf_vindex_dates[%d]=%ld "
extern const char CMO_MSG_FCAST_DATES_INCREASE[]; // "Index forecast dates should increase: ..."
extern const char CMO_MSG_FCAST_BAD_METHOD[];     // "bad index_fcastp->inf_index_forecast_method"

// Stores the record's forecast for the index (and sub-name; NULL: the index as a whole) as the
// sub-name's forecast for the scenario the deal runs, which becomes the index's current forecast
// (its fc.ix_vect) that the index look-up and the ARM rate paths read. A bad index number raises "Bad index# %d "; a
// method other than by-period needs both vectors and at least two rates (0 rates for an index
// of kind 1, see the copy). A forecast for the index as a whole gives every other named
// forecast (every sub-index) its default forecast for the scenario: the monthly vector it holds
// for the scenario when that has room, else at least 1237 zero cells; either way it counts the
// index forecast's cells and none is filled yet (a run paid month by month asks the callback for
// each sub-index's cells as they are read).
void cmo_iset_index_forecast(cmop deal, int32_t index, const char *subname,
                             const OCMO_INDEX_FCAST *fcast);

// Fills the forecast `buffer` of the index's record `rec`, in the slot of the scenario the deal
// runs, from the caller's record, after releasing what that slot held (child deals handed the
// old vector let go of it):
// - without rates: inf_nindex_rates + 1 zeros (a negative count stores nothing);
// - by period: rates 0 to inf_nindex_rates as given;
// - monthly anchored: one rate a month from the month of inf_vindex_dates[1] (rate 1's month;
//   rate 0 is the current value), realigned so that cell 2 is the month of the deal's first
//   payment date; an invalid anchor raises CMO_MSG_FCAST_BAD_ANCHOR;
// - explicit dates: a dated schedule (rate i from date i, date 0 stored as 0); the dates must
//   be valid and increase (CMO_MSG_FCAST_BAD_DATE, CMO_MSG_FCAST_DATES_INCREASE). The deal is
//   marked as holding a copied forecast (items.index_fcast_copied), which makes the coupons
//   find their index need dates at every pay date;
// - any other method raises CMO_MSG_FCAST_BAD_METHOD;
// - given rates with a count of 0 under a method other than by-period are taken by period (the
//   current value alone) for an index of kind 1, one that only coupons use (its use bits are
//   exactly 1), and refused with CMO_MSG_FCAST_NEEDS_TWO_RATES for the others.
// A refused forecast leaves the buffer empty. Given rates below the index's FLOOR are raised
// to it unless the handle ignores index caps and floors. An index that takes its current value
// from the forecast (fc.ix_use_vindex0) gets element 1 as element 0 when the forecast has two
// cells or more, unless the deal's USE_VINDEX0 setting reads every forecast's cell 0 as given.
// The vector's proxy mark is the record's inf_default_flag (1 for a forecast of no rates): a
// proxy index may then serve.
void cmo_icopy_index_fcast(cmop deal, int32_t index, cmifcast *buffer, cmo_vindex_info *rec,
                           const OCMO_INDEX_FCAST *fcast);

// Drops the forecasts stored for the index (every sub-name) for the scenario the deal runs,
// before a set-up stores new ones; the other scenarios' stay. That scenario becomes current.
void cm_clear_index_forecasts(cmop deal, int32_t index);

// Makes the forecasts stored for `scenario` the current ones of every index that keeps a slot
// for it (each sub-name's, and the index's own: the one stored last for the scenario); an index
// without such a slot keeps its current forecast.
void cm_select_index_forecasts(cmop deal, int32_t scenario);

// True when a forecast is stored for the index (any sub-name).
bool cm_index_forecast_stored(cmop deal, int32_t index);

// "NONAME": the sub-series entry that stands for the index as a whole, not for a sub-index.
bool cm_is_whole_index_name(const char *name);
