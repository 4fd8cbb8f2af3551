// Index values for a date: the one look-up that coupons, WHEN INDEX tests and the other users of
// a rate index go through. It picks among the index's sources in a fixed order: a proxy index
// plus spread, the INITIAL INDEX values of a new deal, the index history, the caller's forecast
// (a monthly vector or a dated schedule) and the deal's defaults.
//
// Before a call the caller sets clock.idx_need_date (and idx_need_date2) and, when it knows the
// period, clock.idx_curper (else CMO_IDX_CURPER_DERIVE); the look-up itself puts idx_need_date
// back on every return. The index history comes from the deal's IDX file
// (parser/reference/idx_file_reader.h) or its update files' INTERNAL_IDX_INFO sections
// (parser/reference/internal_idx_info.h). The caller's INSTRUCT index function is asked first,
// through the hook its layer installs.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/record/deal_vectors.h"

// The value used when a missing value is skipped, and the default without INITIAL INDEX.
constexpr double CMO_DEFAULT_INDEX_VALUE = 5.0;
// A lag at or above this stands for the lag minus 10000 measured from idx_need_date2.
constexpr int32_t CMO_LAG_FROM_NEED_DATE2 = 8799;

extern const char CMO_MSG_IDX_NEED_DATE_ZERO[]; // "CM_GET_INDEX_VAL: idx_need_date or ..."
extern const char CMO_MSG_IDX_VALUE_NOT_SET[];  // "CM_GET_INDEX_VAL: For deal %.200s needed ..."

// The caller's INSTRUCT index function for the index, sub-series and date (api/instruct): true
// with *value set when it gives a value, false when it hands the look-up on.
using cm_instruct_index_hook = bool (*)(cmop deal, int32_t index, const char *subname,
                                        int32_t date, double *value);
void cm_set_instruct_index_hook(cm_instruct_index_hook hook);

// The index's history value for the month of `date` (yyyymmdd), from the sub-series `subname`
// (NULL: the index's own series): a date after the history's last month reads that month, or
// gives 0.0 when `zero_after_end` is set; CMO_NO_INIT_INDEX_VALUE when there is no value (no
// sub-series, no values, or a month before the deal's history start for a sub-series the deal
// uses itself).
double cmo_hist_idx_val(cmop deal, int32_t index, const char *subname, int32_t date,
                        int32_t zero_after_end);

// The look-up itself is the deal layer's `cm_get_index_val2` (clock/index_setup.h), which
// reaches it through the index service this file installs: index number, sub-name or NULL,
// asset name or NULL, the block whose coupon asks or NULL, lag in periods. An index number the
// deal cannot cover raises "Bad index# %d " and gives the default value when an error trap
// takes it.

// The INITIAL INDEX value of the entry for the sub-name: the value of the sub-series whose name
// equals the sub-name exactly when it has one, else the entry's own; may be
// CMO_NO_INIT_INDEX_VALUE.
double cm_get_init_index_val(cmop deal, const cmo_vindex_info *entry, int32_t index,
                             const char *subname);

// The default value: in a child deal the top deal's INITIAL INDEX value when it has one, else the
// deal's own, else 5.0.
double cm_get_default_index_val(cmop deal, const cmo_vindex_info *entry, int32_t index,
                                const char *subname);

// The value a forecast of the library's own stands on (a run without an index callback, the
// payment-by-payment stand-in callback): the index's current value (clock.cmih_vals) when the
// deal keeps one for it, else its INITIAL INDEX value; a value below -1000.0 or exactly 0.0
// stands for "not known" and gives way to the default value above.
double cm_current_or_default_index_val(cmop deal, const cmo_vindex_info *entry, int32_t index,
                                       const char *subname);

// The dated-schedule value in force at the date: the last entry whose date is not after it, the
// first entry when none is. The search starts at *pos (brought inside the vector first) and
// leaves the found position there. `length` below 1 means the vector's own count.
double cm_get_index_val_with_schedule(cmop deal, const cmo_index_vector *vect, int32_t length,
                                      int32_t *pos, int32_t date, int32_t index,
                                      const char *subname);

// Installs the look-up as the deal layer's index service (clock/index_setup.h).
void cm_install_index_values();
