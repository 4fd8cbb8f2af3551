// Fetching one pool from the ONX files: its fixed-rate record, its ARM records and its
// geographic records.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pooldata/bonds/bond_info_block.h"
#include "pooldata/files/file_names.h"
#include "pooldata/files/file_slots.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/onx/onx_fields.h"
#include "pooldata/onx/issuer_collateral.h"
#include "pooldata/onx/onx_records.h"
#include "pooldata/pipe/pool_connection.h"
#include "pooldata/requests/pool_requests.h"
#include "pooldata/search/record_search.h"

namespace {

// Agencies above 9 that the ONX fetch reads (whole-loan agencies) or hands on.
bool onx_handles(int32_t agency) {
  // Listed agencies pass whatever their number; the default lets through those up to 9.
  switch (agency) {
  case MPL_RFC: case MPL_FNMF: case 35: case 38: case MPL_FNMR: case MPL_FNEY: case MPL_FHEY:
  case MPL_FNMADUS:
    return true;
  default:
    return agency <= 9;
  }
}

// FNEY pools read as FNMA pools, FHEY pools as FHLMC pools.
int32_t onx_family(int32_t agency) {
  if (agency == MPL_FNEY) return MPL_FNMA;
  if (agency == MPL_FHEY) return MPL_FHLMC;
  return agency;
}

// `record` is null when a POOLPIPE reader has filled the connection. The record is read first
// because the type lookups use the prefix it sets. ARM state 1 asks the caller to fetch the ARM
// records.
void read_agency_record(mpl *m, const char *record) {
  if (record) pool_read_mpl_onx_fix(m, record);
  const int32_t family = onx_family(m->mpl_agency);
  if (pool_type_position(pool_arm_types_of(family), m->mpl_prefix) >= 0 || m->mpl_armp)
    m->mpl_arm_state = 1;
  m->mpl_pooltype = pool_type_position(pool_types_of(family), m->mpl_prefix);
  m->mpl_geo_state = 1;
}

// The ARM file of an ARM pool, read with the exact search; the access flag is restored.
void fetch_arm_records(mpl *m) {
  const int32_t access = m->mpl_access_flag;
  // State 2 marks a fetch in progress; read_arm_key sets 3 once a record is read, and 0 means
  // there is none.
  m->mpl_arm_state = 2;
  m->mpl_access_flag = 0;
  mplfile *arm_file = pool_get_mplfile(m, 1);
  if (!arm_file) {
    m->mpl_arm_state = 0;
    m->mpl_access_flag = access;
    return;
  }
  // Entries already in the list are dropped so that they do not appear twice. This waits until the
  // ARM file is known to exist, so without one they are kept.
  pool_free_armp(&m->mpl_armp);
  pool_get_onx_arm(m, arm_file);
  m->mpl_access_flag = access;
}

// Searches one ARM key (the pool number with a suffix letter, or the plain number).
bool read_arm_key(mpl *m, mplfile *slot, const std::string &key) {
  // The search takes its key from the connection, so the pool number is swapped for a local copy.
  // It must be put back before anything else uses the connection, as the copy dies with this
  // function.
  char *saved = m->mpl_poolnum;
  std::string text = key;
  m->mpl_poolnum = text.data();
  char *record = pool_ffsearch_mplfile(m, slot);
  m->mpl_poolnum = saved;
  if (!record) return false;
  pool_read_mpl_onx_arm(m, record);
  std::free(record);
  m->mpl_arm_state = 3;
  return true;
}

} // namespace

// Routes a pool by agency and file kind, reads its fixed-rate data and then its ARM records if it
// is an ARM pool. Returns 2 when the pool is not found and 22 for an agency without a reader here.
int32_t pool_get_onx(mpl *m, mplfile *slot) {
  const int32_t agency = m->mpl_agency;
  if (agency == MPL_BDC) return bond_get_bdc(m, slot);
  if (agency == MPL_PHM || agency == MPL_NMB) {
    if (!slot->mplfile_is_poolpipe) return pool_get_phmcoll(m, slot);
    if (agency == MPL_PHM) m->mpl_cur_ltv = 96723670000.0;
    return pool_get_poolpipe(m, slot);
  }
  if (!onx_handles(agency)) {
    mpl_add_msg(m, mpl_format("ERROR: WL agency not supported in ONX, %s", mpl_agency_name(agency))
                       .c_str());
    return 22;
  }
  // Four-character FHLMC numbers go to the POOLPIPE reader whatever kind of file the slot holds.
  if (agency == MPL_FHLMC && m->mpl_poolnum && std::strlen(m->mpl_poolnum) == 4)
    return pool_get_poolpipe(m, slot);
  // Stays null on the POOLPIPE path, which tells read_agency_record to skip decoding. On that path
  // only result 2 ends the fetch.
  char *record = nullptr;
  if (slot->mplfile_is_poolpipe) {
    if (pool_get_poolpipe(m, slot) == 2) {
      m->mpl_n_factors = 1;
      return 2;
    }
  } else if (!(record = pool_ffsearch_mplfile(m, slot))) {
    m->mpl_n_factors = 1;
    return 2;
  }
  m->mpl_geo_state = 0;
  switch (agency) {
  case MPL_GNMA: case MPL_GNM2: case MPL_FNMA: case MPL_FNEY: case MPL_FHLMC: case MPL_FHEY:
    // A POOLPIPE reader has filled the record already; only the pool-type marks follow.
    read_agency_record(m, record);
    break;
  case MPL_RFC: case MPL_FNMF: case 38: case MPL_FNMR: case MPL_FNMADUS:
    std::free(record);
    // This call must not return: control would fall into the default case and free the record a
    // second time.
    mpl_not_supported("Reading ONX whole-loan records");
  default:
    std::free(record);
    return 22;
  }
  std::free(record);
  // Fetch mode 1 cancels the request made by read_agency_record, so this test has to come before
  // the fetch.
  if (m->mpl_arm_fetch_mode == 1) m->mpl_arm_state = 0;
  if (m->mpl_arm_state == 1) fetch_arm_records(m);
  return 0;
}

// Reads the ARM records of a pool into the list: for FNMA and FHLMC one per suffix letter, as with
// "123456A" and "123456B", for GNM2 a single one under the plain number. Other agencies return 0
// with nothing read. Finding no record is not an error; it shows as ARM state 0.
int32_t pool_get_onx_arm(mpl *m, mplfile *slot) {
  const int32_t agency = m->mpl_agency;
  if (agency == MPL_FNMA || agency == MPL_FHLMC) {
    if (slot->mplfile_is_poolpipe) return pool_get_poolpipe(m, slot);
    m->mpl_arm_state = 0;
    const std::string pool = m->mpl_poolnum ? m->mpl_poolnum : "";
    // Sub-pools carry the suffix letters A, B, C ... up to the first missing one; the bound
    // keeps the key a letter.
    for (char suffix = 'A'; suffix <= 'Z' && read_arm_key(m, slot, pool + suffix); ++suffix) {
    }
    // Runs after the last sub-pool, since the scale depends on the sum over all entries.
    if (agency == MPL_FHLMC) pool_fhl_arm_sub_pct_fix(m);
    return 0;
  }
  if (agency == MPL_GNM2) {
    if (slot->mplfile_is_poolpipe) return pool_get_poolpipe(m, slot);
    if (!read_arm_key(m, slot, m->mpl_poolnum ? m->mpl_poolnum : "")) m->mpl_arm_state = 0;
  }
  return 0;
}

// Appends one geographic entry decoded by the agency's layout. An agency other than FNMA and FHLMC
// still gets an entry, left at zero, along with an error message.
int32_t pool_read_mpl_onx_geo(mpl *m, const char *r) {
  auto *g = static_cast<mpl_geo_entry *>(std::calloc(1, sizeof(mpl_geo_entry)));
  if (!g) std::abort();
  mpl_geo_entry **tail = &m->mpl_geop;
  while (*tail) tail = &(*tail)->next;
  *tail = g;
  const size_t num_len = m->mpl_poolnum ? std::strlen(m->mpl_poolnum) : 0;
  if (m->mpl_agency == MPL_FNMA) {
    // Overwrites the pool number in place with the record's own, which is how the caller's key
    // changes during a walk. The length test keeps the copy inside the string and its terminator
    // intact.
    if (num_len >= 6) std::memcpy(m->mpl_poolnum, r + 3, 6);
    g->GEO_TYPE = r[9] == '1' ? 0 : 1;
    onx_text(r, 10, 2, g->GEO_STATE);
    g->GEO_ORIG_YEAR = static_cast<int32_t>(onx_long(r, 15, 4));
    // Eleven integer digits and two decimals: "0000012345678" is 123456.78.
    g->GEO_CURBAL = onx_dbl(r, 19, 11, 2);
    g->GEO_CURBAL_PCT = onx_dbl(r, 32, 3, 2);
    g->GEO_LOAN_COUNT = static_cast<int32_t>(onx_long(r, 37, 6));
    g->GEO_LOAN_COUNT_PCT = onx_dbl(r, 43, 3, 2);
  } else if (m->mpl_agency == MPL_FHLMC) {
    if (num_len >= 6) std::memcpy(m->mpl_poolnum, r + 1, 6);
    g->GEO_TYPE = r[0] == 'G' ? 0 : 1;
    // Columns from 10 on hold a state for "G" records and a year for the others, so only one of
    // the two is set.
    if (g->GEO_TYPE == 0) onx_text(r, 10, 2, g->GEO_STATE);
    else g->GEO_ORIG_YEAR = static_cast<int32_t>(onx_long(r, 10, 4));
    g->GEO_CURBAL_PCT = onx_dbl(r, 14, 3, 2);
    g->GEO_LOAN_COUNT = static_cast<int32_t>(onx_long(r, 19, 6));
    g->GEO_LOAN_COUNT_PCT = onx_dbl(r, 25, 3, 2);
  } else {
    mpl_set_msg(m, mpl_format("ERROR: (%s) should not have any geographical info.",
                              m->mpl_poolnum ? m->mpl_poolnum : ""));
  }
  return 0;
}

// The search may land on any of the pool's records, so this steps back to the first and then reads
// forward to the last. Finding nothing returns 0 with the geographic state unchanged.
int32_t pool_get_onx_geo(mpl *m, mplfile *slot) {
  char *record = pool_ffsearch_mplfile(m, slot);
  if (!record) return 0;
  if (slot->mplfile_is_poolpipe || slot->mplfile_in_mem || !slot->mplfile_fp) {
    std::free(record);
    mpl_not_supported("The geographic walk of a file not read on disc");
  }
  const int32_t access = m->mpl_access_flag;
  // The walk relies on searches under flag 3 returning the record at the file position and leaving
  // the position just behind it.
  m->mpl_access_flag = 3;
  // A copy is needed because pool_read_mpl_onx_geo overwrites the connection's pool number; it is
  // restored at the end.
  const std::string key = m->mpl_poolnum ? m->mpl_poolnum : "";
  const int32_t lrecl = slot->mplfile_lrecl, at = slot->mplfile_key_offset;
  auto carries_key = [&](const char *rec) { return std::strncmp(rec + at, key.c_str(), 6) == 0; };
  // Walk back to the pool's first record.
  while (record && carries_key(record)) {
    // A position of one record length means the file's first record was just read. Nothing lies
    // before it, so the file is rewound for the forward walk.
    if (ftello(slot->mplfile_fp) == lrecl) {
      std::rewind(slot->mplfile_fp);
      break;
    }
    // Two records back is the start of the previous one: with length 40 and position 400, the seek
    // goes to 320. When the record read there belongs to another pool, the position is already at
    // this pool's first record.
    if (fseeko(slot->mplfile_fp, -2 * static_cast<off_t>(lrecl), SEEK_CUR) != 0) break;
    std::free(record);
    record = pool_ffsearch_mplfile(m, slot);
  }
  std::free(record);
  m->mpl_geo_state = 0;
  if (m->mpl_agency == MPL_FNMA || m->mpl_agency == MPL_FHLMC) {
    while ((record = pool_ffsearch_mplfile(m, slot)) && carries_key(record)) {
      pool_read_mpl_onx_geo(m, record);
      m->mpl_geo_state = 3;
      std::free(record);
    }
    // Frees the record of the next pool that ended the loop, or null at the end of the file.
    std::free(record);
  }
  if (m->mpl_poolnum) std::strcpy(m->mpl_poolnum, key.c_str());
  m->mpl_access_flag = access;
  return 0;
}
