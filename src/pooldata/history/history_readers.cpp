// The pool history readers that work through the connection's file table: the header and
// CUSIP-table requests, a pool's whole yearly history record, and the latest month with data of
// a year's history file. Records of a POOLPIPE-form file are taken over from the slot's reader;
// fixed records are parsed from the copy the search returns.
#include "pooldata/history/history_readers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "pooldata/convert/rpi_to_mpl.h"
#include "pooldata/files/file_slots.h"
#include "pooldata/history/found_records.h"
#include "pooldata/history/header_records.h"
#include "pooldata/history/history_files.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/pipe/poolpipe_reader.h"
#include "pooldata/pipe/raw_pool_info.h"
#include "pooldata/requests/pool_requests.h"
#include "pooldata/search/record_search.h"
#include "util/text.h"

namespace {

// A connection of its own, released on every way out.
struct own_connection {
  mpl *m = pool_init_conn(nullptr);
  own_connection() = default;
  own_connection(const own_connection &) = delete;
  own_connection &operator=(const own_connection &) = delete;
  ~own_connection() { pool_fini_conn(&m); }
};

// The missing marker of a POOLPIPE int field.
constexpr int32_t kPpMissingInt = -32761;

// The first year whose history files tell their last month; 1995 files give at least May.
constexpr int32_t kFirstCountedYear = 1995;
constexpr int32_t kMin1995Month = 5;

bool has_history(int32_t agency) {
  switch (agency) {
  case MPL_GNMA: case MPL_FNMA: case MPL_FHLMC: case MPL_GNM2: case MPL_FNEY: case MPL_FHEY:
    return true;
  default:
    return false;
  }
}

// The months from January on whose factor is not 0.0, stopping at the first 0.0; element 11 of
// the history is January once all twelve cells are read.
int32_t months_with_data(const mpl *m) {
  int32_t count = 0;
  while (count < 12 && m->mpl_factors[11 - count] != 0.0) ++count;
  return count;
}

// The POOLPIPE pool "000000" carries the file's version line in three fields.
void take_poolpipe_version_line(mplfile *slot) {
  const rpi *raw = slot->mplfile_pp ? slot->mplfile_pp->rpi : nullptr;
  if (!raw) return;
  if (raw->mbspool_asof_mm != kPpMissingInt)
    slot->mplfile_asof_mm = static_cast<int8_t>(raw->mbspool_asof_mm);
  if (raw->mbspool_encrypted != kPpMissingInt)
    slot->mplfile_new_version = static_cast<uint8_t>(raw->mbspool_encrypted);
  if (raw->mbspool_format_version != kPpMissingInt)
    slot->mplfile_version = raw->mbspool_format_version;
}

// The next pool of a file read in sequence: for a fixed-record file the record copy, for a
// POOLPIPE-form file the pool converted into the connection (the record is then null and
// `found` tells whether a pool was read).
found_record next_record(mpl *m, mplfile *slot, bool &found) {
  if (slot->mplfile_is_poolpipe) {
    found = pool_get_poolpipe(m, slot) == POOL_READ;
    return nullptr;
  }
  found_record rec(pool_ffsearch_mplfile(m, slot));
  found = rec != nullptr;
  return rec;
}

// The answer of pool_latest_telhist_yymm from the first record of the year file.
int32_t latest_month_in(mpl *m, mplfile *slot, found_record rec) {
  bool found = true;
  if (std::strcmp(m->mpl_poolnum, "000000") == 0) {
    if (slot->mplfile_is_poolpipe) take_poolpipe_version_line(slot);
    if (slot->mplfile_asof_mm != 0) return slot->mplfile_asof_mm;
    rec = next_record(m, slot, found);
    if (!found) return 0;
  }
  if (!slot->mplfile_is_poolpipe) pool_read_telhist_rec(m, slot, rec.get(), 12, 0);
  return months_with_data(m);
}

} // namespace

void take_poolpipe_record(mpl *m, mplfile *slot) {
  if (slot->mplfile_pp && slot->mplfile_pp->rpi)
    pool_rpi_to_mpl_maybe_ovr(m, slot->mplfile_pp->rpi, 0);
}

int32_t pool_get_telhist_header(mpl *m, mplfile *slot) {
  found_record rec(pool_ffsearch_mplfile(m, slot));
  if (!rec) return kTelhistNotFound;
  // A POOLPIPE-form header holds its values as fields, not as a 50-byte record.
  if (slot->mplfile_is_poolpipe) take_poolpipe_record(m, slot);
  else pool_read_mpl_telhist_header(m, rec.get());
  return 0;
}

int32_t pool_get_cusiptbl(mpl *m, mplfile *slot) {
  const char *key = m->mpl_poolnum;
  if (!key) return kTelhistNotFound;
  const size_t n = std::strlen(key);
  if ((n != 8 && n != 9) || key[0] == ' ') return kTelhistNotFound;
  found_record rec(pool_ffsearch_mplfile(m, slot));
  if (!rec) return kTelhistNotFound;
  pool_read_mpl_cusiptbl(m, rec.get());
  return 0;
}

int32_t pool_read_hist_telhist(mpl *m, const mplfile *slot, const char *record) {
  return pool_read_telhist_rec(m, slot, record, 12, 0);
}

int32_t pool_get_hist_telhist(mpl *m, mplfile *slot) {
  std::fill(m->mpl_factors, m->mpl_factors + kMplHistMonths, 0.0);
  found_record rec(pool_ffsearch_mplfile(m, slot));
  if (!rec) return kTelhistNotFound;
  if (!has_history(m->mpl_agency)) return kTelhistNoAgency;
  if (slot->mplfile_is_poolpipe) take_poolpipe_record(m, slot);
  else pool_read_hist_telhist(m, slot, rec.get());
  return 0;
}

int32_t pool_latest_telhist_yymm(int32_t agency, const char *dir, int32_t year, char tape_letter) {
  if (year < kFirstCountedYear) return 12;
  // The sequential search writes each record's key over the pool number.
  char poolnum[21] = "123456";
  const std::string base = dir ? dir : "";
  const bool ends_with_slash = !base.empty() && base.back() == '/';
  std::string path = mpl_format(ends_with_slash ? "%s%4.4d" : "%s/%4.4d", base.c_str(), year);
  upcasestr(path.data());
  const own_connection conn;
  mpl *m = conn.m;
  m->mpl_request_kind = 4;
  m->mpl_agency = agency;
  m->mpl_poolnum = poolnum;
  m->mpl_data_path = path.c_str();
  m->mpl_access_flag = 3;
  m->mpl_asof_month = year * 12;
  m->mpl_asof_date = year * 10000 + 101;
  const bool known_tape = tape_letter == 'A' || tape_letter == 'B' || tape_letter == 'C';
  m->mpl_file_letter = known_tape ? tape_letter : 'C';
  mplfile *slot = pool_get_mplfile(m, 1);
  if (!slot) return 0;
  bool found = false;
  found_record rec = next_record(m, slot, found);
  if (!found) return 0;
  int32_t answer = latest_month_in(m, slot, std::move(rec));
  if (year == kFirstCountedYear && answer < kMin1995Month) answer = kMin1995Month;
  return answer;
}
