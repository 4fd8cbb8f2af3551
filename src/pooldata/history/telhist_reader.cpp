// The pool history request: the header of the pool, then either its history for the as-of
// month from the year's data file or, for a pool in its issue month, its new-issue record, and
// last the index information the caller asked for. Everything the request changes in the
// connection's request settings (kind, directory, access flag) is put back on every way out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "deal/items/loan_data_values.h"
#include "pooldata/convert/rpi_to_mpl.h"
#include "pooldata/files/file_slots.h"
#include "pooldata/history/found_records.h"
#include "pooldata/history/header_records.h"
#include "pooldata/history/history_files.h"
#include "pooldata/history/history_readers.h"
#include "pooldata/history/index_info.h"
#include "pooldata/history/saved_request.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/pipe/poolpipe_reader.h"
#include "pooldata/requests/pool_requests.h"
#include "pooldata/search/record_search.h"
#include "util/calendar.h"
#include "util/case_files.h"
#include "util/text.h"

namespace {

// Request kinds of the history tree.
constexpr int32_t kKindHeader = 32;
constexpr int32_t kKindNewIssue = 36;
constexpr int32_t kKindSupplement = 38;

// Results of the history request besides 0, 2 and 22.
constexpr int32_t kNoYearFile = 3;
constexpr int32_t kNoNewIssue = 12;
constexpr int32_t kNoHeaderFile = 13;
constexpr int32_t kNoHistoryRoot = 27;

// Room the history root leaves for "/YYYY" and the month directories below it.
constexpr size_t kDirRoom = 24;

// The working state of one request: the history root, the directory the connection reads now,
// and whether the pool had a header.
struct telhist_request {
  mpl *m;
  int32_t entry_kind;
  std::string root;
  std::string dir;
  bool header_found = false;
};

void use_dir(telhist_request &r, std::string dir) {
  r.dir = std::move(dir);
  r.m->mpl_data_path = r.dir.c_str();
}

void use_year_dir(telhist_request &r, int32_t month) {
  use_dir(r, r.root + mpl_format("%c%4.4d", '/', month / 12));
}

// The history root: the connection's directory, upper-cased unless paths are case-sensitive,
// cut back to its history mark. False (with the message) when it has none.
bool find_root(telhist_request &r) {
  mpl *m = r.m;
  const char *given = m->mpl_data_path ? m->mpl_data_path : (m->mpl_pathbuf ? m->mpl_pathbuf : "");
  std::string copy(given);
  copy.resize(copy.size() + kDirRoom, '\0');
  if (ocmo_use_case_sensitive_path != 1) upcasestr(copy.data());
  // The path rule works on the connection's directory buffer; it is lent the copy.
  char *pathbuf = m->mpl_pathbuf;
  m->mpl_pathbuf = copy.data();
  const int32_t rc = pool_telhist_adjust_path(m);
  m->mpl_pathbuf = pathbuf;
  if (rc != 0) return false;
  r.root = copy.c_str();
  use_dir(r, r.root);
  return true;
}

// Takes a found record over: a POOLPIPE file's from its reader, a fixed record by `parse`.
template <typename Parse>
void take_record(mpl *m, mplfile *slot, const char *record, Parse parse) {
  if (slot->mplfile_is_poolpipe) take_poolpipe_record(m, slot);
  else parse(m, slot, record);
}

// The supplementary header (POOLPIPE), searched by number and taken over while the connection's
// current file is its slot.
void read_supplement(telhist_request &r) {
  mpl *m = r.m;
  if (m->want_hd3 != 2) return;
  const int32_t kind = m->mpl_request_kind;
  const int32_t access = m->mpl_access_flag;
  m->mpl_request_kind = kKindSupplement;
  m->mpl_access_flag = 0;
  if (mplfile *slot = pool_get_mplfile(m, 0)) {
    found_record rec(pool_ffsearch_mplfile(m, slot));
    if (rec && slot->mplfile_is_poolpipe) {
      mplfile *files = m->mpl_files;
      m->mpl_files = slot;
      take_poolpipe_record(m, slot);
      m->mpl_files = files;
    }
  }
  m->mpl_request_kind = kind;
  m->mpl_access_flag = access;
}

// What the header's loan data tells of the pool: its paid-down date, its index name, its
// multifamily mark and its UMBS (super-pool) mark. Each item of these names counts until one
// matches its rule.
void take_header_marks(mpl *m) {
  bool paiddown = false, index_name = false, multifamily = false, umbs = false;
  for (const cmo_loandata_item *e = m->mpl_ldp; e; e = e->next) {
    const char *name = e->ld_name;
    const cmo_loandata &v = e->ld;
    if (!paiddown && std::strcmp(name, "PAIDDOWNDATE") == 0 && v.ld_numeric && v.ld_value > 0) {
      m->paiddown_date = static_cast<int32_t>(v.ld_value);
      paiddown = true;
    } else if (!index_name && std::strcmp(name, "EXT_INDEX_NAME") == 0 && v.ld_strval) {
      std::free(m->mpl_ext_index_name);
      m->mpl_ext_index_name = mpl_copy_text(v.ld_strval);
      index_name = true;
    } else if (!multifamily && std::strcmp(name, "MULTIFAMILY") == 0 && v.ld_numeric &&
               v.ld_value > 0) {
      m->multifamily = static_cast<int32_t>(v.ld_value);
      multifamily = true;
    } else if (!umbs && std::strcmp(name, "UMBS") == 0 && v.ld_strval &&
               std::strcmp(v.ld_strval, "Y") == 0) {
      m->umbs = 1;
      umbs = true;
    }
  }
}

// Step one: the header file at the root. 0, or 13 when it does not open.
int32_t read_header(telhist_request &r) {
  mpl *m = r.m;
  m->mpl_request_kind = kKindHeader;
  mplfile *slot = pool_get_mplfile(m, 1);
  if (!slot) return kNoHeaderFile;
  found_record rec(pool_ffsearch_mplfile(m, slot));
  if (!rec) return 0;
  r.header_found = true;
  take_record(m, slot, rec.get(),
              [](mpl *c, mplfile *, const char *h) { pool_read_mpl_telhist_header(c, h); });
  if (m->mpl_asof_month == 0) {
    m->mpl_asof_month = m->mpl_issue_month;
    m->mpl_asof_date = conv_yyyymmdd(m->mpl_issue_month);
  }
  read_supplement(r);
  take_header_marks(m);
  return 0;
}

void set_asof(mpl *m, int32_t month) {
  m->mpl_asof_month = month;
  m->mpl_asof_date = conv_yyyymmdd(month);
}

// The year file of the as-of month; with a pool amount an older December stands in, moving the
// as-of month there. Null when none opens.
mplfile *open_year_file(telhist_request &r) {
  mpl *m = r.m;
  use_year_dir(r, m->mpl_asof_month);
  m->mpl_access_flag = 0;
  if (mplfile *slot = pool_get_mplfile(m, 1)) return slot;
  if (!(m->pool_amount > 0)) return nullptr;
  for (int32_t dec = m->mpl_asof_month / 12 * 12 - 1; dec >= m->mpl_issue_month; dec -= 12) {
    set_asof(m, dec);
    use_year_dir(r, dec);
    if (mplfile *slot = pool_get_mplfile(m, 1)) return slot;
  }
  return nullptr;
}

void set_states(mpl *m, int32_t arm, int32_t others) {
  m->mpl_arm_state = arm;
  m->mpl_geo_state = m->qtl_state = m->bo_state = m->prg_state = m->www_state = others;
}

// Reads the pool's year record (none for a paid-down pool missing from the year) and sets the
// pool type and the information states by agency: 0, or 22 for an agency without history.
int32_t read_history_record(mpl *m, mplfile *slot, const char *record) {
  const auto parse = [](mpl *c, mplfile *s, const char *h) { pool_read_telhist(c, s, h); };
  const int32_t agency = m->mpl_agency;
  set_states(m, 0, 0);
  if (agency == MPL_FNEY || agency == MPL_FHEY) {
    if (record) take_record(m, slot, record, parse);
    set_states(m, m->mpl_armp ? 1 : 0, 1);
    return 0;
  }
  const char *const *arm_types = nullptr;
  const char *const *types = nullptr;
  switch (agency) {
  case MPL_FNMA: arm_types = fnma_arm_types; types = fnma_types; break;
  case MPL_FHLMC: arm_types = fhlmc_arm_types; types = fhlmc_types; break;
  case MPL_GNMA: case MPL_GNM2: arm_types = gnma_arm_types; types = gnma_types; break;
  default: return kTelhistNoAgency;
  }
  if (record) take_record(m, slot, record, parse);
  m->mpl_pooltype = pool_type_position(arm_types, m->mpl_prefix);
  const bool arm = m->mpl_pooltype >= 0 || m->mpl_armp;
  m->mpl_pooltype = pool_type_position(types, m->mpl_prefix);
  const bool gnma = agency == MPL_GNMA || agency == MPL_GNM2;
  if (gnma && (m->mpl_file_letter == 'A' || m->mpl_file_letter == 'B')) m->mpl_n_factors = 1;
  set_states(m, arm ? 1 : 0, 1);
  return 0;
}

// The FHLMC prefix of a new-issue record: "GG" goes to the state buffer, and pools paid with a
// 45-day delay, or with no delay and a letter prefix, are Gold pools.
void fhlmc_new_issue_prefix(mpl *m) {
  if (std::strcmp(m->mpl_prefix, "GG") == 0 && m->mpl_state) std::strcpy(m->mpl_state, "GG");
  const bool letter = (m->mpl_prefix[0] >= 'A' && m->mpl_prefix[0] <= 'Z') ||
                      (m->mpl_prefix[0] >= 'a' && m->mpl_prefix[0] <= 'z');
  if (m->mpl_payment_delay == 45 || (m->mpl_payment_delay == 0 && letter))
    std::strcpy(m->mpl_prefix, "GO");
}

// The new-issue path: the result so far, or the finishing code.
int32_t read_new_issue(telhist_request &r) {
  mpl *m = r.m;
  m->mpl_request_kind = kKindNewIssue;
  int32_t result = 0;
  if (r.header_found) {
    m->mpl_access_flag = 0;
  } else {
    result = kNoNewIssue;
    if (m->mpl_access_flag == 4) m->mpl_access_flag = 3;
  }
  mplfile *slot = pool_get_mplfile(m, 0);
  if (!slot) return kNoNewIssue;
  m->mpl_factors[0] = 1.0;
  if (m->mpl_xfactors) m->mpl_xfactors[0] = 1.0;
  if (pool_get_poolpipe(m, slot) == POOL_READ) {
    if (m->mpl_agency == MPL_FHLMC) fhlmc_new_issue_prefix(m);
    if (m->mpl_asof_month != m->mpl_issue_month && m->mpl_asof_date != 0) {
      result = kTelhistNotFound;
    } else if (!r.header_found) {
      m->mpl_request_kind = kKindHeader;
      m->mpl_access_flag = 0;
      mplfile *header = pool_get_mplfile(m, 1);
      if (!header) return kNoHeaderFile;
      found_record rec(pool_ffsearch_mplfile(m, header));
      result = rec ? kTelhistNotFound : 0;
    } else {
      result = 0;
    }
  }
  read_supplement(r);
  if (result != 0) return result;
  set_states(m, m->mpl_arm_state, 1);
  use_year_dir(r, m->mpl_asof_month);
  m->mpl_access_flag = 0;
  return 0;
}

// The searched information asked for is read back from the as-of month; information not asked
// for is marked 4 when it would have been read.
void read_index_info(mpl *m) {
  struct searched {
    int32_t mpl::*want;
    int32_t mpl::*state;
    void (*search)(mpl *, int32_t);
  };
  const searched kinds[] = {
      {&mpl::want_geo, &mpl::mpl_geo_state, telhist_get_geo_info},
      {&mpl::want_qtl, &mpl::qtl_state, telhist_get_qtl_info},
      {&mpl::want_bo, &mpl::bo_state, telhist_get_bo_info},
      {&mpl::want_prg, &mpl::prg_state, telhist_get_prg_info},
  };
  for (const searched &k : kinds) {
    if (m->*k.want == 2 && m->*k.state == 1) k.search(m, m->mpl_asof_month);
    else if (m->*k.want != 2) m->*k.state = m->*k.state == 1 ? 4 : 0;
  }
  if (m->want_www == 2 && m->www_state == 1)
    telhist_read_onx_www_info(m, conv_mon_yymm(m->mpl_asof_month),
                              m->mpl_asof_month == m->mpl_issue_month);
  else if (m->want_www != 2) m->www_state = m->www_state == 1 ? 4 : 0;
}

// From the header on: the history of the as-of year or the new-issue record.
int32_t read_pool(telhist_request &r) {
  mpl *m = r.m;
  if (const int32_t rc = read_header(r)) return rc;
  if (m->mpl_asof_month == m->mpl_issue_month || !r.header_found) {
    if (const int32_t rc = read_new_issue(r)) return rc;
  } else {
    m->mpl_request_kind = r.entry_kind;
    std::fill(m->mpl_factors, m->mpl_factors + kMplHistMonths, 0.0);
    if (m->mpl_asof_month < m->mpl_issue_month) set_asof(m, m->mpl_issue_month);
    if (m->mpl_asof_month <= m->mpl_issue_month) return 0;
    mplfile *slot = open_year_file(r);
    if (!slot) return kNoYearFile;
    found_record rec(pool_ffsearch_mplfile(m, slot));
    // A paid-down pool goes on without a record: its history stays zero.
    if (!rec && m->paiddown_date == 0) return kTelhistNotFound;
    if (const int32_t rc = read_history_record(m, slot, rec.get())) return rc;
    if (m->mpl_arm_state == 1) telhist_read_onx_arm_info(m, conv_mon_yymm(m->mpl_asof_month));
  }
  read_index_info(m);
  return 0;
}

} // namespace

int32_t pool_get_telhist(mpl *m) {
  const saved_request saved(m);
  telhist_request r{m, m->mpl_request_kind, {}, {}};
  m->mpl_request_kind = kKindHeader;
  if (!find_root(r)) return kNoHistoryRoot;
  return read_pool(r);
}
