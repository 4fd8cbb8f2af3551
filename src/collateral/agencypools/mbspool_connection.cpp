// The agency pool data connection: one pool of an agency file family read for one month and
// one purpose into the deal's single pool record.
#include "collateral/agencypools/mbspool_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "collateral/agencypools/agency_pool_arms.h"
#include "collateral/agencypools/agency_pool_record.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/input/file_location.h"
#include "deal/items/blocks.h"
#include "deal/items/pool_lists.h"
#include "deal/items/pool_record.h"
#include "deal/record/teardown_hooks.h"
#include "deal/runstate/memory_blocks.h"
#include "pooldata/fixes/pool_fixes.h"
#include "pooldata/history/history_readers.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/requests/pool_requests.h"
#include "util/calendar.h"
#include "util/paths.h"

const char CMO_MSG_UNKNOWN_MBSPOOL_CODE[] = "Unknown CMO_MBSPOOL_xxx code for deal %.200s";

namespace {

// The month that asks the connector for the latest data it has.
constexpr int32_t kLatestMonth = 8001;
// Before this month a missing data file is an error; from it on the month has no data yet.
constexpr int32_t kFirstMissingOk = 9601;
// Up to this month a factor of 0 of a non-GNMA pool still counts as reported.
constexpr int32_t kLastZeroReported = 9505;
constexpr double kFactorPresent = 1e-20;
constexpr double kFactorNearOne = 1.0 - 1e-12;
constexpr size_t kPoolnumMax = 20;
constexpr int32_t kHistoryMonths = 13;
// What pool_get_data answers besides POOL_READ.
constexpr int32_t kFoundNoCurrent = 2;
constexpr int32_t kFoundWithGaps = 3;
constexpr int32_t kNotInHeader = 12;
constexpr int32_t kNoHeaderFile = 13;
constexpr int32_t kNoDataFile = 15;
// Access modes of a loop's request: the next pool of the file, the first pool at or after the
// given number.
constexpr int32_t kNextPool = 3;
constexpr int32_t kPoolAtOrAfter = 4;
// A named pool is searched by its key.
constexpr int32_t kNamedPool = 0;
constexpr uint8_t kBondCode = 6;
constexpr int32_t kHistoryFiles = 4; // the request kind of the pool history files
// The name the connection gives the requesting deal.
constexpr const char kRequestName[] = "#99";

// The request that an MBSPOOL code makes; how the file is searched follows the request mode.
struct mbspool_request {
  uint8_t code;
  int32_t kind;     // 3 ONX files, 4 pool history files, 5 issuer files
  int32_t agency;
  bool history;     // purposes 1 and 2 ask for at least 13 months
};

const mbspool_request kRequests[] = {
    {2, 4, MPL_FHLMC, true}, {3, 4, MPL_FNMA, true},  {4, 4, MPL_GNMA, true},
    {5, 4, MPL_GNM2, true},  {6, 3, MPL_BDC, false},  {7, 5, MPL_PHM, false},
    {8, 3, MPL_RFC, false},  {9, 3, MPL_NMB, false},  {11, 4, MPL_FHEY, true},
    {12, 4, MPL_FNEY, true},
};

// The request of the deal's code; null after the error of an unknown code came back.
const mbspool_request *request_of(cmop deal, const cmo_mbspool &s) {
  for (const mbspool_request &r : kRequests)
    if (r.code == s.mbspool_code) return &r;
  cm_errdief(deal, 0, CMO_MSG_UNKNOWN_MBSPOOL_CODE, deal->deal_name.c_str());
  return nullptr;
}

// The access mode of the request: a named pool is searched by its key (mode 0); a loop walks
// the master file, taking the next pool (mode 3), or first the pool at or after its start pool
// (mode 4), after which it goes on with the next.
int32_t request_mode(cmo_mbspool &s) {
  switch (s.mbspool_loop_mode) {
  case 1: return kNextPool;
  case 2: s.mbspool_loop_mode = 1; return kPoolAtOrAfter;
  default: return kNamedPool;
  }
}

bool gnma_code(const cmo_mbspool &s) { return s.mbspool_code == 4 || s.mbspool_code == 5; }
bool gnma_agency(int32_t agency) { return agency == MPL_GNMA || agency == MPL_GNM2; }
char tape_of(const cmo_mbspool &s) {
  return s.mbspool_tape == 'A' || s.mbspool_tape == 'B' ? s.mbspool_tape : 'C';
}

// The pool number: the text after the first "#" of the deal name. False after a refusal
// whose error came back.
bool pool_number(cmop deal, std::string &pnum) {
  const std::string &name = deal->deal_name;
  const size_t hash = name.find('#');
  if (hash == std::string::npos) {
    cm_errdief(deal, 0, "Poolnum requires a \"#\" char %s", name.c_str());
    return false;
  }
  pnum = name.substr(hash + 1);
  if (pnum.size() > kPoolnumMax) {
    cm_errdief(deal, 0, "Poolnum too long for deal %.200s", name.c_str());
    return false;
  }
  return true;
}

// Months of data the purpose asks for, and whether it asks for history and speeds.
struct purpose_months {
  bool valid = true;
  int32_t months = 1;
  bool history = false;
  bool speeds = false;
  bool all_months = false;
};

purpose_months months_of(cmop deal, const cmo_mbspool &s, const mbspool_request &r,
                         int32_t yymm, int32_t what_for) {
  purpose_months p;
  switch (what_for) {
  case CMO_MBSPOOL_FOR_MONTH: p.months = s.mbspool_single_month ? 1 : yymm % 100; break;
  case CMO_MBSPOOL_FOR_DEAL: {
    const int32_t first = conv_yyyymmdd_to_yymm(deal->clock.first_paydate);
    p.months = std::max(1, orvexsys_yymm_diff(yymm, first) + 1) + 1;
    if (r.history) p.months = std::max(p.months, kHistoryMonths);
    p.history = true;
    p.speeds = r.history;
    break;
  }
  case CMO_MBSPOOL_FOR_HISTORY:
    p.months = std::max(s.mbspool_nhist + 1, kHistoryMonths);
    p.history = p.speeds = true;
    break;
  case CMO_MBSPOOL_FOR_LOOP:
    p.months = s.mbspool_nhist + 1;
    p.history = true;
    break;
  case CMO_MBSPOOL_FOR_FACTOR: p.all_months = true; break;
  default:
    cm_errdief(deal, 0, "CM_DATACONN_MBSPOOL: bad what_for");
    p.valid = false;
    break;
  }
  return p;
}

void free_histories(mpl *m) {
  for (double **v : {&m->mpl_xfactors, &m->mpl_xhist_curwac, &m->mpl_xhist_curnet}) {
    std::free(*v);
    *v = nullptr;
  }
  for (int32_t **v : {&m->mpl_xhist_curwam, &m->mpl_xhist_curwala}) {
    std::free(*v);
    *v = nullptr;
  }
}

// The six optional history items, 2 to read one, 1 not to.
void set_history_items(mpl *m, uint8_t bits) {
  int32_t mpl::*const items[] = {&mpl::want_arm, &mpl::want_geo, &mpl::want_hd3,
                                 &mpl::want_qtl, &mpl::want_bo,  &mpl::want_prg};
  const uint8_t masks[] = {1, 2, 4, 8, 0x20, 0x40};
  m->mpl_hist_source = 2;
  for (int i = 0; i < 6; ++i) m->*items[i] = bits & masks[i] ? 2 : 1;
}

// The factor i months before the requested month, as the connector left it.
double factor_at(const mpl *m, int32_t i) {
  if (m->mpl_xfactors) return m->mpl_xfactors[i];
  return i < kMplHistMonths ? m->mpl_factors[i] : 0.0;
}

// Month arithmetic on yymm with the century window of the calendar (9912 comes before 0001).
int32_t month_before(int32_t y) { return orvexsys_yymm_addmo(y, -1); }
bool after(int32_t a, int32_t b) { return month_calc_yymm(a) > month_calc_yymm(b); }

void widen(int32_t &latest, int32_t &earliest, int32_t y) {
  if (!latest || after(y, latest)) latest = y;
  if (!earliest || after(earliest, y)) earliest = y;
}

// The month ranges and the 'C' tape rule.
void apply_tape_rule(cmop deal, cmo_mbspool &s, int32_t agency, int32_t yymm, bool history,
                     int32_t what_for) {
  if (tape_of(s) != 'C' || !gnma_agency(agency)) return;
  const bool beyond = !s.mbspool_latest_factor || after(yymm, s.mbspool_latest_factor);
  if (!beyond || (s.mbspool_latest_factor && after(s.mbspool_earliest_month, s.mbspool_latest_factor)))
    return;
  s.mbspool_latest_month = s.mbspool_latest_factor ? s.mbspool_latest_factor : month_before(yymm);
  if (!history && what_for != CMO_MBSPOOL_FOR_FACTOR) cm_mbspool_handle_gnma_ab_tapes(deal, s);
}

void take_reported_months(cmop deal, cmo_mbspool &s, const mpl *m, int32_t yymm, int32_t M,
                          int32_t what_for) {
  int32_t y = yymm;
  for (int32_t i = 0; i < M; ++i, y = month_before(y)) {
    if (what_for == CMO_MBSPOOL_FOR_FACTOR && m->mpl_arm_state == 1) break;
    if (cm_mbspool_factor_reported(deal, s, y, factor_at(m, i)))
      widen(s.mbspool_latest_factor, s.mbspool_earliest_factor, y);
    widen(s.mbspool_latest_month, s.mbspool_earliest_month, yymm);
  }
}

// The results that end the read.
int32_t refuse(cmop deal, cmo_mbspool &s, mpl *m, int32_t R, int32_t yymm, const std::string &pnum) {
  switch (R) {
  case kNotInHeader:
    if (s.mbspool_loop_mode) return R;
    cm_errdief(deal, 0, "Pool not found in header file %s. Check the pool number", pnum.c_str());
    return R;
  case kNoHeaderFile: cm_errdief(deal, 0, "Pool header file not found"); return R;
  case kNoDataFile:
    if (month_calc_yymm(yymm) >= month_calc_yymm(kFirstMissingOk)) {
      widen(s.mbspool_latest_month, s.mbspool_earliest_month, yymm);
      return R;
    }
    switch (s.mbspool_code) {
    case kBondCode: cm_errdief(deal, 0, "Bond data not available %s", pnum.c_str()); break;
    case 7: cm_errdief(deal, 0, "PHM loan data not available %s", pnum.c_str()); break;
    case 8: cm_errdief(deal, 0, "RFC loan data not available %s", pnum.c_str()); break;
    default: cm_errdief(deal, 0, "Loan data not available"); break;
    }
    return R;
  default: {
    const std::string text = cm_dataconn_errmsg(deal, m->mpl_msg);
    cm_errdief(deal, 0, "%s%s", text.c_str(), deal->deal_name.c_str());
    return R;
  }
  }
}

// The deal's single pool record, built from the connection with its factor history.
void build_pool(cmop deal, cmo_mbspool &s, mpl *m, int32_t yymm, int32_t M, bool speeds) {
  cm_free_pool_list(deal, deal->run.pools);
  pool *pip = cm_new_pip(deal);
  deal->run.pools = pip;
  deal->run.n_pools = 1;
  s.mbspool_have_pool = 1;
  std::vector<double> f(static_cast<size_t>(M) + 12, 0.0);
  for (int32_t i = 0; i < M; ++i) f[i] = factor_at(m, i);
  if (m->mpl_issue_month && month_calc_yymm(yymm) <= m->mpl_issue_month) {
    pool_fix_data(m, s.temp_block);
    M = 1;
    f[0] = 1.0;
  }
  cm_mbspool_fix_factors(deal, M, f.data());
  cm_mpl_to_pip(deal, m, pip, f[0]);
  cm_mbspool_take_arm_data(deal, m, pip, s.mbspool_loop_mode != 0, yymm);
  int32_t n = 0;
  for (const pool *p = deal->run.pools; p; p = p->pi_next) ++n;
  deal->run.n_pools = n;
  const bool fnma_fhlmc = pip->pi_agency == CMO_AGENCY_FNMA || pip->pi_agency == CMO_AGENCY_FHLMC;
  const bool arm = (fnma_fhlmc && pip->pi_armp) || cm_is_arm_by_pooltype(pip);
  if (speeds && !arm && !deal->paid_down_date)
    cm_mbspool_hist_speeds(deal, pip, f.data());
  deal->coll.max_origterm = std::max(deal->coll.max_origterm, pip->pi_origterm);
  deal->coll.max_remterm =
      std::max({deal->coll.max_remterm, pip->pi_remterm, pip->pi_bv_remterm});
  // The pass-through tranche is known by the pool's CUSIP.
  if (tranche *t = cm_mbspool_first_tranche(deal)) {
    std::strncpy(t->t_cusip, m->mpl_cusip, sizeof t->t_cusip - 1);
    t->t_cusip[sizeof t->t_cusip - 1] = '\0';
  }
  f.resize(static_cast<size_t>(M));
  s.mbspool_vfactor = std::move(f);
  const auto take = [M, m](const double *v) {
    return v && m->mpl_want_hist ? std::vector<double>(v, v + M) : std::vector<double>();
  };
  s.mbspool_vextra_a = take(m->mpl_xhist_curnet);
  s.mbspool_vextra_b = take(m->mpl_xhist_curwac);
}

cmop top_deal(cmop deal) {
  cmop top = deal;
  while (top->parent) top = top->parent;
  return top;
}

// The deal's connection; else the top deal's shared one; else a new one, which becomes the
// shared one when the top deal keeps connections and the deal's own otherwise.
mpl *connection_of(cmop deal, cmo_mbspool &s) {
  if (mpl *m = cm_mbspool_conn(deal, s)) return m;
  mpl *m = pool_init_conn(nullptr);
  cmop top = top_deal(deal);
  cmo_mbspool &ts = top == deal ? s : cm_deal_mbspool(top);
  if (ts.keep_conn) ts.mbspool_shared_conn.reset(m);
  else s.mbspool_conn.reset(m);
  return m;
}

// The as-of date of a read of the latest data: 0 lets the ONX and issuer files give their
// latest record. The pool history files read a pool as of its issue month when no month is
// named, so their latest data is asked for by the last month they hold.
int32_t latest_asof_date(cmo_mbspool &s, const mbspool_request &r, const std::string &path) {
  if (r.kind != kHistoryFiles) return 0;
  const std::string key = path + '|' + std::to_string(r.agency) + tape_of(s);
  if (s.history_latest_yymm == 0 || s.history_key != key) {
    s.history_latest_yymm = cm_mbsloop_latest_yymm(r.agency, path.c_str(), tape_of(s));
    s.history_key = key;
  }
  return conv_yymm_to_yyyymmdd(s.history_latest_yymm);
}

// What the connector tells of the pool besides its terms: the paid-down date (0 while the pool
// is alive) and the multifamily and super-pool marks.
void take_pool_marks(cmop deal, cmo_mbspool &s, const mpl *m, bool with_marks) {
  deal->paid_down_date = m->paiddown_date;
  if (!with_marks) return;
  s.mbspool_multifamily = m->multifamily > 0 ? 1 : 0;
  s.mbspool_super_pool = m->umbs > 0 ? 1 : 0;
}

// The teardown's release of the deal's agency-pool state.
void release_mbspool(cmo *deal) { cm_free_mbspool(deal); }

// Releases the path and the connection however the read ends.
struct read_end {
  cmop deal;
  cmo_mbspool &s;
  int32_t what_for;
  int32_t result = -1;
  ~read_end() { cm_mbspool_free(deal, s, result, what_for); }
};

} // namespace

int32_t cm_mbsloop_latest_yymm(int32_t agency, const char *path, char tape) {
  int32_t year = today_yyyymmdd() / 10000;
  bool stepped_back = false;
  // Years before 1995 count as complete, so the walk back ends there at the latest.
  for (;;) {
    const int32_t month = pool_latest_telhist_yymm(agency, path, year, tape);
    if (month == 12 && !stepped_back) {
      ++year;
      continue;
    }
    if (month == 0) {
      --year;
      stepped_back = true;
      continue;
    }
    return (year % 100) * 100 + month;
  }
}

void cmo_mpl_release::operator()(mpl *m) const {
  // The engine moves every pool's loan-data list into its pool record, so what the connection
  // still holds has no other holder.
  m->mpl_fini_frees_ldp = 1;
  pool_fini_conn(&m);
}

cmo_mbspool &cm_deal_mbspool(cmop deal) {
  // The teardown frees the record through a hook that this layer installs with the first one.
  static std::once_flag hooked;
  std::call_once(hooked, [] { cm_set_mbspool_release_hook(&release_mbspool); });
  if (!deal->mbspool) {
    deal->mbspool = new cmo_mbspool;
    deal->mbspool->deal = deal;
  }
  return *deal->mbspool;
}

void cm_free_mbspool(cmop deal) {
  delete deal->mbspool;
  deal->mbspool = nullptr;
}

tranche *cm_mbspool_first_tranche(cmop deal) {
  if (deal->items.cmo_first_trp) return deal->items.cmo_first_trp;
  tranche *head = deal->items.cmo_trp_list;
  return head && head->t_trno == 0 ? head->t_next : head;
}

mpl *cm_mbspool_conn(cmop deal, const cmo_mbspool &s) {
  if (s.mbspool_conn) return s.mbspool_conn.get();
  const cmop top = top_deal(deal);
  const cmo_mbspool *ts = top == deal ? &s : top->mbspool;
  return ts ? ts->mbspool_shared_conn.get() : nullptr;
}

cmo_mbspool::~cmo_mbspool() {
  if (temp_block) cmo_mb_free_record(deal, &temp_block);
}

std::string cm_mbspool_path(cmop deal, const cmo_mbspool &s, const char *dir, int32_t yymm) {
  if (yymm) {
    if (s.mbspool_code == 7 || s.mbspool_code == 8) {
      char text[1100];
      std::snprintf(text, sizeof text, "%s%cONX%4.4d%cA", dir ? dir : "", '/', yymm, '/');
      return text;
    }
    return dir ? dir : "";
  }
  const char *entry = s.mbspool_code == kBondCode ? "bonds" : "mbspools";
  char *copy = dir ? orvexsys_cpymalloc(dir, &deal->ctx) : nullptr;
  char *built = orvexsys_make_filename(&copy, "", "", entry, 0, 0, &deal->ctx);
  std::string path = built ? built : "";
  orvexsys_free(built, 0, &deal->ctx);
  orvexsys_free(copy, 0, &deal->ctx);
  const size_t at = path.rfind(entry);
  return at == std::string::npos ? path : path.substr(0, at + std::strlen(entry));
}

int32_t cm_mbspool_free(cmop, cmo_mbspool &s, int32_t result, int32_t) {
  if (s.mbspool_busy || !s.mbspool_conn) return 0;
  // The top deal's shared connection is never the deal's own: it outlives the read.
  const bool end = s.mbspool_loop_mode ? result == kNoHeaderFile : true;
  if (end) s.mbspool_conn.reset();
  return 0;
}

const char *cm_dataconn_errmsg(cmop, char *messages) {
  static const char kNone[] = "Error in dataconn";
  for (char *line = messages; line && *line;) {
    char *nl = std::strchr(line, '\n');
    if (nl) *nl = '\0';
    if (std::strncmp(line, "ERROR:", 6) == 0) {
      const char *text = line + 6;
      while (*text == ' ') ++text;
      return *text ? text : kNone;
    }
    if (!nl) break;
    line = nl + 1;
  }
  return kNone;
}

int32_t cm_mbspool_factor_reported(cmop, const cmo_mbspool &s, int32_t y, double factor) {
  if (factor == kFactorNearOne) return 0;
  if (factor > kFactorPresent) return 1;
  if (gnma_code(s) && tape_of(s) != 'C') return 0;
  if (month_calc_yymm(y) <= month_calc_yymm(kLastZeroReported)) return 1;
  return factor > 0 ? 1 : 0;
}

void cm_mbspool_handle_gnma_ab_tapes(cmop deal, cmo_mbspool &s) {
  s.mbspool_busy = 1;
  const int32_t latest = s.mbspool_latest_month;
  const int32_t next = orvexsys_yymm_addmo(latest, 1);
  s.mbspool_tape = 'B';
  if (!cm_mbspool_factor_exist(deal, s, next, 0)) {
    s.mbspool_latest_month = latest;
    s.mbspool_tape = 'A';
    if (!cm_mbspool_factor_exist(deal, s, next, 0)) s.mbspool_tape = 'C';
  }
  if (s.mbspool_tape != 'C') s.tape_retries = 0;
  s.mbspool_busy = 0;
}

int32_t cm_mbspool_factor_exist(cmop deal, cmo_mbspool &s, int32_t y, int32_t history) {
  if (s.data_date && y == conv_yyyymmdd_to_yymm(s.data_date)) return 1;
  int32_t load = (y / 100) * 100 + 12;
  if (history) {
    load = y;
    if (s.mbspool_latest_factor && !after(y, s.mbspool_latest_factor))
      s.mbspool_latest_factor = s.mbspool_latest_month = month_before(y);
  } else if ((gnma_code(s) && tape_of(s) != 'C') || s.mbspool_single_month) {
    load = y;
  }
  bool loaded = false;
  bool probed = false;
  for (;;) {
    if (s.mbspool_latest_factor && s.mbspool_earliest_factor &&
        !after(s.mbspool_earliest_factor, y) && !after(y, s.mbspool_latest_factor))
      return 1;
    const bool within = s.mbspool_latest_month && !after(s.mbspool_earliest_month, y) &&
                        !after(y, s.mbspool_latest_month);
    if (within) {
      const bool retry = !probed && y == s.mbspool_earliest_month && tape_of(s) == 'C' &&
                         gnma_code(s) && after(y, s.mbspool_latest_factor);
      if (!retry) return 0;
      probed = true;
      load = y;
      const int32_t latest = s.mbspool_latest_month;
      s.mbspool_latest_month = month_before(y);
      cm_mbspool_handle_gnma_ab_tapes(deal, s);
      s.mbspool_latest_month = latest;
      continue;
    }
    if (loaded || probed) {
      s.mbspool_latest_month = y;
      return 0;
    }
    loaded = true;
    cm_dataconn_mbspool(deal, s, load, history ? CMO_MBSPOOL_FOR_FACTOR : CMO_MBSPOOL_FOR_MONTH);
  }
}

int32_t cm_dataconn_mbspool(cmop deal, cmo_mbspool &s, int32_t yymm, int32_t what_for) {
  s.deal = deal;
  read_end end{deal, s, what_for};
  const mbspool_request *request = request_of(deal, s);
  std::string pnum;
  if (!request || !pool_number(deal, pnum)) return POOL_NOT_SERVED;
  const mbspool_request &r = *request;
  purpose_months p = months_of(deal, s, r, yymm, what_for);
  if (!p.valid) return POOL_NOT_SERVED;
  // The purpose decides whether the pool record is built; the latest month reads one month.
  const bool builds_pool = p.history;
  mpl *m = connection_of(deal, s);
  pool_clean_mpl_all(m);
  if (s.mbspool_loop_mode) {
    m->mpl_ocmop = deal->ocmop;
    if (s.mbspool_loop_factor > 0) {
      m->mpl_fwd_factor = s.mbspool_loop_factor;
      m->mpl_fwd_yymm = yymm;
    }
  }
  if (!s.temp_block) s.temp_block = cmo_temp_mb_alloc(deal);
  // A top deal reads the latest data the files hold unless it is told to read a month.
  const bool latest = !deal->parent && !s.read_asof_month;
  if (latest) yymm = kLatestMonth;
  const std::string path =
      cm_mbspool_path(deal, s, deal->cdi_dir, deal->deal_name[0] == '%' ? yymm : 0);
  m->mpl_asof_date = latest ? latest_asof_date(s, r, path) : conv_yymm_to_yyyymmdd(yymm);
  m->mpl_file_letter = tape_of(s);
  m->mpl_deal_name = kRequestName;
  // The bond reader dates the bond's terms at the deal's settlement.
  if (s.mbspool_code == kBondCode) m->mpl_deal_date = deal->bond_settle_date;
  if (yymm == kLatestMonth) p = purpose_months{};
  const bool history = p.history || s.mbspool_nhist > 0;
  m->mpl_want_hist = history && yymm != kLatestMonth ? 1 : 0;
  if (what_for == CMO_MBSPOOL_FOR_DEAL && r.agency == MPL_GNM2) m->mpl_want_hist = 1;
  if (!m->mpl_xfactors || p.months > 12) free_histories(m);
  m->mpl_n_hist_req = p.months;
  if (m->mpl_want_hist) set_history_items(m, s.mbspool_hist_items);
  const int32_t mode = request_mode(s);
  m->mpl_altpath_fcn = cm_mbspool_altpath_fcn;
  m->mpl_altpath_arg = deal;
  std::vector<char> poolnum(pnum.begin(), pnum.end());
  poolnum.push_back('\0');
  const int32_t R = pool_get_data(m, s.temp_block, r.kind, r.agency, path.c_str(), poolnum.data(), mode);
  end.result = R;
  if (yymm == kLatestMonth && m->mpl_asof_month) yymm = conv_mon_yymm(m->mpl_asof_month);
  if (R == POOL_READ || R == kFoundNoCurrent || R == kFoundWithGaps) {
    // The connector cuts the months of a young pool to its age.
    const int32_t M = std::max(1, std::min(p.months, m->mpl_n_hist_req));
    if (R != POOL_READ && s.mbspool_code == kBondCode)
      cm_errdief(deal, 0, "BOND data not available %s", pnum.c_str());
    s.data_date = conv_yymm_to_yyyymmdd(yymm);
    if (R == POOL_READ) take_reported_months(deal, s, m, yymm, M, what_for);
    else {
      s.exact_data_date = m->mpl_asof_date;
      if (R != kFoundWithGaps) widen(s.mbspool_latest_factor, s.mbspool_earliest_factor, yymm);
      widen(s.mbspool_latest_month, s.mbspool_earliest_month, yymm);
    }
    apply_tape_rule(deal, s, r.agency, yymm, history, what_for);
    take_pool_marks(deal, s, m, R == POOL_READ);
    if (builds_pool) build_pool(deal, s, m, yymm, M, p.speeds);
    return R;
  }
  return refuse(deal, s, m, R, yymm, pnum);
}
