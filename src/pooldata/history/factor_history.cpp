// The factor history of a factor check: a run of months read from the yearly history files of
// `hist_dir`, one file per year, into the connection's extended history arrays, newest first;
// and, for GNM2 ARM pools, the monthly ARM information of each year read.
#include <string>

#include "pooldata/files/file_slots.h"
#include "pooldata/history/history_readers.h"
#include "pooldata/history/index_info.h"
#include "pooldata/history/saved_request.h"
#include "pooldata/masterlist/connection_life.h"
#include "util/calendar.h"
#include "util/case_files.h"
#include "util/text.h"

namespace {

// Request kind of the factor-history files.
constexpr int32_t kKindFactorHistory = 31;
constexpr int32_t kMissingYearFile = 5;

// The pool's own ARM record and state, put back after the monthly reads.
struct kept_arm {
  mpl *m;
  mpl_arm_entry *armp;
  int32_t state;
  explicit kept_arm(mpl *c) : m(c), armp(c->mpl_armp), state(c->mpl_arm_state) {
    c->mpl_armp = nullptr;
  }
  kept_arm(const kept_arm &) = delete;
  kept_arm &operator=(const kept_arm &) = delete;
  ~kept_arm() {
    pool_free_armp(&m->mpl_armp);
    m->mpl_armp = armp;
    m->mpl_arm_state = state;
  }
};

// Month `from` (0 January) of the connection's history arrays, which hold a whole year with
// December at element 0, goes to position p of the extended arrays.
void copy_month(mpl *m, int32_t from, int32_t p) {
  const int32_t at = 11 - from;
  if (m->mpl_xfactors) m->mpl_xfactors[p] = m->mpl_factors[at];
  if (!m->mpl_want_hist) return;
  if (m->mpl_xhist_curwac && m->mpl_hist_curwac) m->mpl_xhist_curwac[p] = m->mpl_hist_curwac[at];
  if (m->mpl_xhist_curnet && m->mpl_hist_curnet) m->mpl_xhist_curnet[p] = m->mpl_hist_curnet[at];
  if (m->mpl_xhist_curwam && m->mpl_hist_curwam) m->mpl_xhist_curwam[p] = m->mpl_hist_curwam[at];
  if (m->mpl_xhist_curwala && m->mpl_hist_curwala)
    m->mpl_xhist_curwala[p] = m->mpl_hist_curwala[at];
}

} // namespace

int32_t telhist(mpl *m, int32_t start_date, int32_t n, int32_t out_len) {
  const int32_t start = yyyymmdd_calc(start_date);
  if (n < 1 || start + n - 1 <= m->mpl_issue_month) return 0;
  if (!m->hist_dir) return kMissingYearFile;
  if (ocmo_use_case_sensitive_path != 1) upcasestr(m->hist_dir);
  const saved_request saved(m, true);
  m->mpl_request_kind = kKindFactorHistory;
  m->mpl_access_flag = 0;
  m->mpl_file_letter = 'C';
  const std::string root = m->hist_dir;
  const bool ends_with_slash = !root.empty() && root.back() == '/';
  int32_t result = 0;
  int32_t p = out_len - 1;
  int32_t k = start % 12;
  int32_t year = start / 12;
  for (int32_t left = n; left > 0; k = 0, ++year) {
    const std::string dir = ends_with_slash ? mpl_format("%s%4.4d", root.c_str(), year)
                                            : mpl_format("%s%c%4.4d", root.c_str(), '/', year);
    m->mpl_data_path = dir.c_str();
    m->mpl_asof_month = year * 12 + k;
    mplfile *slot = pool_get_mplfile(m, 1);
    if (!slot) {
      mpl_add_msg(m, mpl_format("ERROR: telerate hist file for %d not found\n", year).c_str());
      left -= 12 - k;
      p -= 12 - k;
      result = kMissingYearFile;
      continue;
    }
    pool_get_hist_telhist(m, slot);
    pool_get_hist_arm_wac(m, slot, 12 - k);
    for (; k < 12 && left > 0; ++k, --p, --left)
      if (p >= 0) copy_month(m, k, p);
  }
  return result;
}

int32_t pool_get_hist_arm_wac(mpl *m, mplfile *, int32_t n) {
  if (m->mpl_agency != MPL_GNM2 || m->want_arm != 2 || !m->mpl_want_hist) return 0;
  const kept_arm kept(m);
  const int32_t base = m->mpl_asof_month;
  for (int32_t i = 0; i < n; ++i) {
    m->mpl_arm_state = 1;
    telhist_read_onx_arm_info(m, conv_mon_yymm(base + n - 1 - i));
  }
  return 0;
}
