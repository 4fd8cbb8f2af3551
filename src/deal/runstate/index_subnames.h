// Index sub-names and index use marks: for each index a deal uses, which sub-series (named
// variants: lookback, delay, proxy, per-bond) it uses and in which ways, the records holding
// each sub-series' history (`cmihist`) and named forecasts (`cmifcast`), and their look-ups by
// name and number.
#pragma once

#include <cstdint>
#include <memory>

#include "deal/record/deal.h"
#include "deal/record/deal_vectors.h"
#include "util/business_days.h"

constexpr int32_t OCMO_MAX_INDEXSUBNAME_CHARS = 29;
constexpr int32_t CMO_NO_PROXY = -999;
constexpr int32_t CMO_NO_IDXFILE_COL = -999;

// Use bits.
enum : uint8_t {
  CMI_USE_COUPON = 1,
  CMI_USE_DEAL = 2,
  CMI_USE_COLLAT = 4,
  CMI_USE_CHILD = 8,
  CMI_USE_CHILD_COLLAT = 16,
  CMI_USE_PREPAY = 32,
  CMI_USE_CHILD_PREPAY = 64,
};

struct cmihist {
  cmihist *cmihist_next;
  char cmihist_name[OCMO_MAX_INDEXSUBNAME_CHARS + 1];
  uint32_t cmihist_flags; // bit 0: the environment lists the sub-series for the index
  double cmihist_init_val; // INITIAL INDEX value of the sub-series; CMO_NO_INIT_INDEX_VALUE none
  double cmihist_tax_val;  // TAX_INDEX value of the sub-series
  uint8_t cmihist_direct_use;
  uint8_t cmihist_referenced_by_flag;
  double *cmihist_vvals;  // history, filled by the update and index-file readers
  int32_t cmihist_first_date;
  int32_t cmihist_last_date;
  int32_t cmihist_nvals;
  int32_t cmihist_idxfile_col;
  int32_t cmihist_no;
  uint8_t cmihist_needs_hist;
  // DEFINE INDEX_DETERMINATION_DAY: the sub-series is fixed on a day of the month, moved by its
  // business-day convention; the look-back convention beside it.
  uint8_t cmihist_determ_flag;
  uint8_t cmihist_determ_day;
  std::unique_ptr<businessday> cmihist_determ_bd;
  std::unique_ptr<businessday> cmihist_lookback_bd;
  // Where the history came from (CMIHIST_SOURCE_INTERNAL: the deal's own INTERNAL_IDX_INFO
  // records), and that own history as it was set aside when a child deal's history replaced it
  // (owned; merged back into the gaps once the deal's index file has been read).
  uint8_t cmihist_source;
  double *cmihist_saved_vvals;
  int32_t cmihist_saved_nvals;
  int32_t cmihist_saved_first_date;
  int32_t cmihist_saved_last_date;
};
constexpr uint8_t CMIHIST_SOURCE_INTERNAL = 2;

// One scenario's forecast of a sub-name: the block that holds its rates, the vector record the
// look-up reads and a schedule's dates (see api/support/index_forecasts.h).
struct cmifcast_slot {
  double *fs_block;          // owned; NULL: nothing stored for the scenario
  cmo_index_vector *fs_vect; // inside fs_block
  int32_t fs_n;              // highest rate cell
  uint32_t fs_stamp;         // store order within the scenario: the latest is the index's own
};

// A named forecast: the forecast head (the interface layer's), the link and the name. The
// forecasts of every scenario are kept, one slot each; the head shows the current scenario's.
struct cmifcast {
  int32_t fc_n;
  double *fc_vrates; // the current scenario's rates (in fc_slots); not owned
  cmifcast *cmifcast_next;
  char cmifcast_name[OCMO_MAX_INDEXSUBNAME_CHARS + 1];
  // The forecast of this sub-name for the index look-up (deal/record/index_forecast_fields.h).
  cmo_index_vector *fc_vect; // not owned; NULL none
  int32_t fc_vect_len;       // as ix_vect_len
  int32_t fc_sched_pos;      // as ix_sched_pos
  int32_t fc_filled;         // as ix_filled
  uint8_t fc_default;        // the forecast to use when the caller names no sub-name
  cmifcast_slot *fc_slots;   // one per scenario slot of the index (owned)
  int32_t fc_nslots;
};

// Marks the index and its sub-series as used in the ways of `bits`, making the sub-series (and
// its named forecast) when new; `out` gets the sub-series. Returns the index record, or NULL
// when the index number is bad or the sub-name too long (errors that only an error trap returns
// from; nothing of the name is stored then).
cmo_vindex_info *cm_set_index_used2(cmop deal, int32_t index, const char *subname,
                                    const char *coupon_item, uint8_t bits, cmihist **out);
cmihist *cm_subname_to_cmihist(cmop deal, int32_t index, const char *subname);
int cm_subname_to_cmihist_errdie(cmop deal, int32_t index, const char *message);
cmifcast *cm_subname_to_cmifcast(cmop deal, int32_t index, const char *name);
int cmo_index_has_subname(cmop deal, int32_t index, const char *name);
int32_t cmo_index_subname_to_no(cmop deal, int32_t index, const char *name);
const char *cmo_index_no_to_subname(cmop deal, int32_t index, int32_t number);
// Frees an index's sub-series and forecasts; child deals handed one of the forecasts let go of
// it first.
void cm_free_cmi_use(cmop deal, cmi_use *use);
// The index (its current forecast fields) or the named forecast shows no current forecast.
void cm_index_forecast_let_go(cmo_index_fcast_fields &fx);
void cm_named_forecast_let_go(cmifcast &f);
// The deals below `deal` in its tree that were handed the forecast vector `v` (their index's or
// a sub-name's current forecast) let go of it, before `deal` releases it.
void cm_children_let_go_of_index_vector(cmop deal, const cmo_index_vector *v);
