// The monthly index-information readers. Each kind has a state in the connection, a request kind
// for the issue month and one for the other months (the connector names the file from it), and,
// for ARM and geographic information, a reader of fixed-record ONX files; every other file is a
// POOLPIPE file.
#include "pooldata/history/index_info.h"

#include <string>

#include "pooldata/files/file_slots.h"
#include "pooldata/history/saved_request.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/onx/onx_records.h"
#include "pooldata/requests/pool_requests.h"
#include "util/calendar.h"

namespace {

enum class info { arm, geo, qtl, bo, prg, www };

struct info_kind {
  int32_t mpl::*state;
  int32_t mpl::*back;       // null for ARM and www information
  int32_t kind_issue_month; // request kind of the issue month's file
  int32_t kind_other_month;
};

// Indexed by `info`.
const info_kind kInfoKinds[] = {
    {&mpl::mpl_arm_state, nullptr, 3, 3},           // ARM
    {&mpl::mpl_geo_state, &mpl::mpl_geo_lag, 42, 3}, // geographic
    {&mpl::qtl_state, &mpl::qtl_back, 43, 39},       // quartile
    {&mpl::bo_state, &mpl::bo_back, 41, 40},         // buy-out
    {&mpl::prg_state, &mpl::prg_back, 45, 44},       // programme
    {&mpl::www_state, nullptr, 47, 46},              // www
};

// root/YYYY becomes root/YYYY/YYMM of the month: the last four characters give way to the
// month's year and YYMM.
std::string month_dir(const char *year_dir, int32_t yymm) {
  std::string dir = year_dir ? year_dir : "";
  dir.resize(dir.size() >= 4 ? dir.size() - 4 : 0);
  return dir + mpl_format("%4.4d%c%4.4d", orvexsys_date_convert(yymm, 5, 7), '/', yymm);
}

void read_month(mpl *m, info which, int32_t yymm, bool issue_month) {
  const info_kind &k = kInfoKinds[static_cast<int>(which)];
  int32_t &state = m->*k.state;
  if (state != 1) return;
  state = 2;
  const saved_request saved(m);
  m->mpl_request_kind = issue_month ? k.kind_issue_month : k.kind_other_month;
  const std::string dir = month_dir(m->mpl_data_path, yymm);
  m->mpl_data_path = dir.c_str();
  if (which == info::arm) pool_free_armp(&m->mpl_armp);
  if (which == info::geo) pool_free_geop(&m->mpl_geop);
  mplfile *slot = pool_get_mplfile(m, 1);
  if (!slot) {
    state = 1;
    return;
  }
  if (slot->mplfile_is_poolpipe || (which != info::arm && which != info::geo)) {
    if (which == info::arm) state = 0;
    const bool found = pool_get_poolpipe(m, slot) == POOL_READ;
    if (which != info::arm || found) state = 3;
    return;
  }
  state = 0;
  if (which == info::arm) {
    pool_get_onx_arm(m, slot);
    state = m->mpl_armp ? 3 : 0;
  } else {
    pool_get_onx_geo(m, slot);
    state = m->mpl_geop ? 3 : 0;
  }
}

void search_back(mpl *m, info which, int32_t month) {
  const info_kind &k = kInfoKinds[static_cast<int>(which)];
  m->*k.back = 0;
  for (int32_t mm = month; mm >= m->mpl_issue_month; --mm) {
    m->*k.state = 1;
    read_month(m, which, conv_mon_yymm(mm), mm == m->mpl_issue_month);
    if (m->*k.state == 3) return;
    ++(m->*k.back);
  }
}

} // namespace

void telhist_read_onx_arm_info(mpl *m, int32_t yymm) { read_month(m, info::arm, yymm, false); }
void telhist_read_onx_geo_info(mpl *m, int32_t yymm, int32_t issue_month) {
  read_month(m, info::geo, yymm, issue_month != 0);
}
void telhist_read_onx_qtl_info(mpl *m, int32_t yymm, int32_t issue_month) {
  read_month(m, info::qtl, yymm, issue_month != 0);
}
void telhist_read_onx_bo_info(mpl *m, int32_t yymm, int32_t issue_month) {
  read_month(m, info::bo, yymm, issue_month != 0);
}
void telhist_read_onx_prg_info(mpl *m, int32_t yymm, int32_t issue_month) {
  read_month(m, info::prg, yymm, issue_month != 0);
}
void telhist_read_onx_www_info(mpl *m, int32_t yymm, int32_t issue_month) {
  read_month(m, info::www, yymm, issue_month != 0);
}

void telhist_get_geo_info(mpl *m, int32_t month) { search_back(m, info::geo, month); }
void telhist_get_qtl_info(mpl *m, int32_t month) { search_back(m, info::qtl, month); }
void telhist_get_bo_info(mpl *m, int32_t month) { search_back(m, info::bo, month); }
void telhist_get_prg_info(mpl *m, int32_t month) { search_back(m, info::prg, month); }
