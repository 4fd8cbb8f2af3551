// Pool data requests.
#include "pooldata/requests/pool_requests.h"

#include <cstdlib>
#include <cstring>

#include "pooldata/convert/rpi_to_mpl.h"
#include "pooldata/files/file_slots.h"
#include "pooldata/history/history_readers.h"
#include "pooldata/fixes/pool_fixes.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/onx/issuer_collateral.h"
#include "pooldata/onx/onx_records.h"
#include "pooldata/pipe/poolpipe_reader.h"
#include "pooldata/requests/multi_substitution.h"
#include "pooldata/search/record_search.h"
#include "util/calendar.h"

namespace {

// A block that is already set is kept with its contents, so n matters only while the pointer is
// still null. New blocks start zero-filled, and running out of memory stops the program.
template <typename T>
void allocate_once(T **v, int32_t n) {
  if (*v) return;
  *v = static_cast<T *>(std::calloc(static_cast<size_t>(n), sizeof(T)));
  if (!*v) std::abort();
}

void allocate_histories(mpl *m) {
  if (m->mpl_n_hist_req > 0) {
    // Twelve entries beyond the months asked for: a request for 24 months gets 36. The factors are
    // allocated even when no other history is wanted.
    const int32_t n = m->mpl_n_hist_req + 12;
    allocate_once(&m->mpl_xfactors, n);
    if (m->mpl_want_hist) {
      allocate_once(&m->mpl_xhist_curwac, n);
      allocate_once(&m->mpl_xhist_curnet, n);
      allocate_once(&m->mpl_xhist_curwam, n);
      allocate_once(&m->mpl_xhist_curwala, n);
    }
  }
  if (m->mpl_want_hist) {
    // These four have a fixed length and do not depend on the number of months requested.
    allocate_once(&m->mpl_hist_curwac, kMplHistMonths);
    allocate_once(&m->mpl_hist_curnet, kMplHistMonths);
    allocate_once(&m->mpl_hist_curwam, kMplHistMonths);
    allocate_once(&m->mpl_hist_curwala, kMplHistMonths);
  }
}

bool poolpipe_agency(int32_t agency) {
  switch (agency) {
  case MPL_GNMA: case MPL_FNMA: case MPL_FHLMC: case MPL_GNM2: case MPL_FHLWL: case MPL_FNMWL:
  case MPL_WF:
    return true;
  default:
    return false;
  }
}

// A slot's override readers change the pool after it is read.

bool is_gnma_prefix(const mpl *m, const char *const *list) {
  // The agency is tested first, so the same prefix under another agency does not count. Position 0
  // is a match too, hence the comparison with >= 0.
  return m->mpl_agency == MPL_GNMA && pool_type_position(list, m->mpl_prefix) >= 0;
}

// The reader of the request kind; `done` is set for kinds whose result is returned at once.
int32_t dispatch(mpl *m, mplfile *slot, bool &done) {
  switch (m->mpl_request_kind) {
  case 3: {
    // A starred pool number skips the reader and counts as not found, but the override step below
    // still runs for it.
    const int32_t r = m->mpl_poolnum_starred ? POOL_NOT_FOUND : pool_get_onx(m, slot);
    // A nonzero result here discards what the reader returned, and `done` keeps the caller from
    // applying the GNMA marks and fixes.
    if (pool_get_override_info(m, slot)) {
      done = true;
      return POOL_NOT_FOUND;
    }
    return r;
  }
  case 4: return pool_get_telhist(m);
  case 5: {
    int32_t r;
    if (poolpipe_agency(m->mpl_agency)) r = pool_get_poolpipe(m, slot);
    else if (m->mpl_agency == MPL_PHM) r = pool_get_phmcoll(m, slot);
    else {
      done = true;
      return POOL_NOT_SERVED;
    }
    if (pool_get_override_info(m, slot)) {
      done = true;
      return POOL_NOT_FOUND;
    }
    return r;
  }
  case 32:
    done = true;
    return pool_get_telhist_header(m, slot);
  case 34:
    done = true;
    return pool_get_cusiptbl(m, slot);
  // Unlike kind 5, this goes straight to the POOLPIPE reader, with no agency check and no override
  // step.
  case 37: return pool_get_poolpipe(m, slot);
  default:
    done = true;
    return POOL_NOT_SERVED;
  }
}

// Property records of the deal's loan take their updates from the POOLPIPE file.
void update_property_info(const mpl *m) {
  if (m->mpl_pip) mpl_not_supported("The property update of POOLPIPE pools");
}

// Both outcomes return POOL_NOT_FOUND. They differ in what stays behind: an error line with its
// flag for a pool being substituted in during the as-of month, otherwise a cleaned connection.
int32_t missing_from_single_pool_file(mpl *m, mplfile *slot) {
  const char *name = m->mpl_poolnum ? m->mpl_poolnum : "";
  if (name[0] == '@') mpl_not_supported("Display names of '@' pool numbers");
  // Such a name can still arrive here, because pool_get_data goes on after a failed substitution.
  // The colon is part of the comparison, so "MULTI" does not match.
  const bool multiple = std::strncmp(name, "MULT:", 5) == 0 || std::strncmp(name, "MT:", 3) == 0;
  if (m->mpl_subst_flag == 2 && m->mpl_subst_month == m->mpl_asof_month && !multiple) {
    mpl_set_msg(m, mpl_format("ERROR: %s is being substituted in but is not in %s%s", name,
                              slot->mplfile_dir ? slot->mplfile_dir : "",
                              slot->mplfile_name ? slot->mplfile_name : ""));
    m->mpl_msg_flag = 1;
    return POOL_NOT_FOUND;
  }
  pool_clean_mpl(m);
  return POOL_NOT_FOUND;
}

} // namespace

// The order matters: request fields are set and the old pool cleaned, the file is opened, a
// substitution may replace the pool number, and only then does dispatch read. Marks, fixes and the
// factor check follow on what was read.
int32_t pool_get_data(mpl *m, mb *block, int32_t kind, int32_t agency, const char *data_path,
                      char *poolnum, int32_t access_flag) {
  allocate_histories(m);
  m->mpl_request_kind = kind;
  m->mpl_agency = agency;
  m->mpl_data_path = data_path;
  m->mpl_poolnum = poolnum;
  m->mpl_access_flag = access_flag;
  if (poolnum && poolnum[0] == '*') m->mpl_poolnum_starred = 1;
  // Kind 33 keeps the month already in the connection; for other kinds, a date of zero or less
  // gives month 0.
  if (kind != 33) m->mpl_asof_month = m->mpl_asof_date > 0 ? yyyymmdd_calc(m->mpl_asof_date) : 0;
  if (m->mpl_arm_state == 0) pool_free_armp(&m->mpl_armp);
  pool_clean_mpl(m);
  if (m->mpl_msg) m->mpl_msg[0] = '\0';
  if (kind == 8) mpl_not_supported("Deal POOLPIPE requests (request kind 8)");
  mplfile *slot = nullptr;
  // Kind 4 opens no slot here; its reader in dispatch takes only the connection, so the null slot
  // is not passed to it.
  if (kind != 4) {
    slot = pool_get_mplfile(m, 1);
    if (!slot) return POOL_FILE_NOT_OPENED;
  }
  pool_handle_multsubst_loans(m); // a failure leaves its line and the pool number unchanged
  bool done = false;
  const int32_t r = dispatch(m, slot, done);
  // POOL_NOT_FOUND without `done` does not stop here: a kind 5 request that finds nothing still
  // goes through the marks and fixes below.
  if (done || r == POOL_PASSED_BACK) return r;
  if (m->mpl_agency == MPL_GNMA) {
    if (is_gnma_prefix(m, gnma_construction_types)) m->mpl_gnma_construction = 1;
    if (is_gnma_prefix(m, gnma_project_types)) m->mpl_gnma_project = 1;
  }
  if (block) pool_fix_data(m, block);
  pool_factors_check(m);
  if (m->mpl_want_hist) pool_fix_hist_data(m);
  return r;
}

// Searches each reader in the slot's chain without stopping at the first hit, so one find is
// enough for POOL_READ even if later readers miss.
int32_t pool_get_poolpipe(mpl *m, mplfile *slot) {
  if (!slot->mplfile_is_poolpipe) {
    mpl_set_msg(m, mpl_format("ERROR: \"%s\" should be POOLPIPE format but not",
                              slot->mplfile_name ? slot->mplfile_name : ""));
    m->mpl_msg_flag = 1;
    return 1;
  }
  // The agency 64 collateral file holds single pools ahead of the monthly file.
  const bool single_pool_file = m->mpl_request_kind == 5 && m->mpl_agency == MPL_FHLWL;
  int32_t result = POOL_NOT_FOUND;
  for (poolpipe *reader = slot->mplfile_pp; reader; reader = reader->next) {
    // The deal filters are lent to the reader for this one search and taken back right after it,
    // so a later search does not inherit them or keep pointers to this request's text.
    reader->dealname_filter = m->mpl_deal_name;
    reader->dealname_prefix = m->mpl_deal_name_prefix;
    const char *found = pool_ffsearch_poolpipe(m, slot, reader);
    reader->dealname_filter = nullptr;
    reader->dealname_prefix = nullptr;
    if (found) {
      result = POOL_READ;
      // A record that cannot be converted ends the walk at once, even if an earlier reader had
      // already delivered the pool.
      if (pool_rpi_to_mpl_maybe_ovr(m, reader->rpi, 0) != 0) return POOL_NOT_FOUND;
    } else if (single_pool_file) {
      // For the single pool file the first miss decides the result; the remaining readers are not
      // tried.
      return missing_from_single_pool_file(m, slot);
    }
    update_property_info(m);
  }
  return result;
}

void pool_adjust_gnma_const_proj(mpl *m) {
  if (is_gnma_prefix(m, gnma_construction_types)) {
    // The loan ages get 999 while the other terms get 0, so code reading these fields must not
    // expect one common blank value.
    m->mpl_curwac = 0;
    m->mpl_curwam = m->mpl_curwam_pi = m->mpl_origterm = 0;
    m->mpl_issue_month = m->mpl_matur_month = 0;
    m->mpl_curnet = m->mpl_netcpn = 0;
    m->mpl_curwala = m->mpl_curwala_pi = 999;
  }
  // Tested separately from the construction list, so a prefix found on both lists gets both
  // treatments.
  if (is_gnma_prefix(m, gnma_project_types)) m->mpl_prefundtype = 0;
}
