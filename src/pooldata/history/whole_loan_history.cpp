// The whole-loan factor history: the older months of a loan's factors, one monthly data file
// each, for the factor check of the pool data fixes.
#include "pooldata/history/whole_loan_history.h"

#include <algorithm>
#include <string>

#include "pooldata/files/file_names.h"
#include "pooldata/files/file_slots.h"
#include "pooldata/history/saved_request.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/onx/issuer_collateral.h"
#include "pooldata/onx/onx_records.h"
#include "pooldata/onx/onx_whole_loans.h"
#include "pooldata/pipe/pool_connection.h"
#include "util/calendar.h"

namespace {

constexpr double kLeastFactor = 1e-20;

// The as-of date, which the history readers' saved request does not cover.
struct saved_asof_date {
  mpl *m;
  int32_t date;
  explicit saved_asof_date(mpl *c) : m(c), date(c->mpl_asof_date) {}
  saved_asof_date(const saved_asof_date &) = delete;
  saved_asof_date &operator=(const saved_asof_date &) = delete;
  ~saved_asof_date() { m->mpl_asof_date = date; }
};

// The four-digit YYMM of a yyyymmdd date.
std::string yymm_text(int32_t yyyymmdd) { return mpl_format("%4.4d", (yyyymmdd / 100) % 10000); }

// The directory with every `from` in it replaced by `to` (both four characters), the search
// going on after each replaced text.
std::string month_dir(const char *dir, const std::string &from, const std::string &to) {
  std::string path = dir ? dir : "";
  for (size_t at = path.find(from); at != std::string::npos; at = path.find(from, at + to.size()))
    path.replace(at, from.size(), to);
  return path;
}

// The factor of the month whose data file is open, into `slot`.
void read_month(mpl *m, mplfile *file, double &slot) {
  switch (m->mpl_agency) {
  case MPL_PHM: pool_get_phm_hist(m, file, &slot); break;
  case MPL_NMB: pool_get_onx_hist(m, file, &slot); break;
  default: // RFC: only an ONX request reads the month
    if (m->mpl_request_kind == 3) pool_get_onxwl_hist(m, file, &slot);
  }
}

} // namespace

int32_t wlhist(mpl *m, int32_t start_date, int32_t count, int32_t top) {
  const int32_t agency = m->mpl_agency;
  if (agency != MPL_RFC && agency != MPL_PHM && agency != MPL_NMB) {
    mpl_add_msg(m, mpl_format("ERROR: %s not supported in WLHIST\n", mpl_agency_name(agency)).c_str());
    return kWlhistNoAgency;
  }
  const saved_request saved(m, true);
  const saved_asof_date saved_date(m);
  const std::string old = yymm_text(m->mpl_asof_date);
  m->mpl_asof_date = start_date;
  m->mpl_asof_month = yyyymmdd_calc(start_date);
  m->mpl_access_flag = 0;
  std::string dir;
  for (int32_t k = top - 1, left = count; left > 0; --left, --k) {
    if (k <= 0) {
      if (k == 0) m->mpl_xfactors[0] = 0.0;
      break;
    }
    dir = month_dir(m->mpl_pathbuf, old, yymm_text(m->mpl_asof_date));
    m->mpl_data_path = dir.c_str();
    if (mplfile *file = pool_get_mplfile(m, 1)) read_month(m, file, m->mpl_xfactors[k]);
    else m->mpl_xfactors[k] = 1.0;
    m->mpl_asof_month += 1;
    m->mpl_asof_date = conv_yyyymmdd(m->mpl_asof_month);
  }
  return 0;
}

int32_t pool_get_onx_hist(mpl *m, mplfile *slot, double *factor) {
  if (const int32_t r = pool_get_onx(m, slot)) {
    *factor = 0.0;
    return r;
  }
  *factor = std::max(m->mpl_factors[0], kLeastFactor);
  return 0;
}
