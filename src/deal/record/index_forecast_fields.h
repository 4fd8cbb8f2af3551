// The forecast and look-up state of a deal's per-index record: the caller's forecast vector of
// the current scenario (a monthly vector or a dated schedule), how much of it is in use and
// filled, where the last schedule look-up stopped, a proxy index, and the index's missing-data
// note. The index-value look-up (payment/interest/index_values.h) reads and moves them.
#pragma once

#include <cstdint>

// A cell of a forecast vector that holds this value is not set.
constexpr double CMO_INDEX_CELL_UNSET = -9999999.0;
// The kind of a forecast vector that is a dated schedule (any other kind is a monthly vector
// whose cell k is the value k periods after the latest index period).
constexpr uint8_t CMO_INDEX_VECT_SCHEDULE = 2;
// No proxy index: the proxy value is its spread alone.
constexpr int32_t CMO_PROXY_NO_INDEX = -999;

// The caller's forecast of one index for one scenario. The vectors belong to the forecast
// store that made the record.
struct cmo_index_vector {
  double *iv_values = nullptr;  // iv_count values
  int32_t *iv_dates = nullptr;  // yyyymmdd, in date order (dated schedules only)
  int32_t iv_count = 0;
  uint8_t iv_kind = 0;          // CMO_INDEX_VECT_SCHEDULE, else monthly
  uint8_t iv_no_bd_adjust = 0;  // schedule dates are taken without business-day adjustment
  uint8_t iv_proxy_ok = 0;      // the entry's proxy may serve although the vector exists
};

// A proxy of an index: another index (CMO_PROXY_NO_INDEX: none, the spread is a fixed rate)
// plus a spread, and the copy of both as DEFINE INDEX gave them, which later overrides can be
// undone against.
struct cmo_index_proxy {
  int32_t ixp_index = CMO_PROXY_NO_INDEX;
  double ixp_spread = 0.0;
  int32_t ixp_saved_index = CMO_PROXY_NO_INDEX;
  double ixp_saved_spread = 0.0;
};

struct cmo_index_fcast_fields {
  cmo_index_vector *ix_vect = nullptr; // the current scenario's forecast; not owned
  int32_t ix_vect_len = 0;   // cells of ix_vect in use; 0 or less: its own count
  int32_t ix_sched_pos = 0;  // position of the last dated-schedule look-up
  int32_t ix_filled = 0;     // highest cell already filled
  uint8_t ix_use_vindex0 = 0; // cell 0 of the forecast serves for every date
  uint8_t ix_has_proxy = 0;  // ix_proxy holds the index's proxy
  cmo_index_proxy ix_proxy;
  char *ix_missing_msg = nullptr; // first missing-data note of the index (owned)
  int32_t ix_first_need_date = 0; // earliest date a block needs the index; 0 none
};
