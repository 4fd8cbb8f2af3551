// The agency pool loop and its public entry points.
#include "api/agencyloop/mbspool_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "api/foundation/entry_shell.h"
#include "deal/errors/graded_errors.h"
#include "api/handle/settings_record.h"
#include "api/ocmo_deal.h"
#include "collateral/agencypools/agency_pool_record.h"
#include "deal/items/pool_record.h"
#include "deal/record/index_registry.h"
#include "util/c_boundary.h"
#include "util/calendar.h"
#include "util/restore_on_exit.h"

namespace {

// The agency's master deal, the prefix of its pool names, its MBSPOOL code and whether its
// data hold one month only.
struct loop_agency {
  int32_t agency;
  const char *master;
  const char *format; // the pool deal's name: leading "%" of the path, prefix, start pool
  uint8_t code;
  bool single_month;
};

const loop_agency kAgencies[] = {
    {0, "P#MASTER", "%sGNM#%s", 4, false},  {1, "M#MASTER", "%sFNM#%s", 3, false},
    {2, "G#MASTER", "%sFHL#%s", 2, false},  {7, "P#NASTER", "%sGN2#%s", 5, false},
    {9, "B#MASTER", "%sBDC#%s", 6, true},   {11, "M#MASTER", "%sRFC#%s", 8, true},
    {31, "M#MASTER", "%sPHM#%s", 7, true},  {32, "D#MASTER", "%sFNM#%s", 10, false},
    {36, "M#MASTER", "%sNMB#%s", 9, true},  {94, "M#MASTER", "%sFNE#%s", 12, false},
    {95, "G#MASTER", "%sFHE#%s", 11, false},
};
constexpr int32_t kAgencyRfc = 11;
// The agencies of agency -1, in loop order.
constexpr int32_t kAllAgencies[] = {1, 2, 0, 7};

// Month codes of the loop: each pool's latest month, and the latest month with history data.
constexpr int32_t kEachLatest = 0;
constexpr int32_t kLatestHistory = 9999;
constexpr int32_t kLatestMonth = 8001;

// Results of the connection that end or fail the loop.
constexpr int32_t kFoundNoCurrent = 2;
constexpr int32_t kFoundWithGaps = 3;
constexpr int32_t kNoMorePools = 12;
constexpr int32_t kNoDataFile = 15;
constexpr int32_t kRefused = 21;

const loop_agency *agency_of(int32_t agency) {
  for (const loop_agency &a : kAgencies)
    if (a.agency == agency) return &a;
  return nullptr;
}

// The settings of the master deal: the caller's, or a private zeroed record.
struct loop_settings {
  std::unique_ptr<OCMOMISC> own;
  OCMOMISC *miscp;
  explicit loop_settings(OCMOMISC *given)
      : own(given ? nullptr : std::make_unique<OCMOMISC>()), miscp(given ? given : own.get()) {
    if (own) own->ocmomisc_accept_extended_index_list = 1;
  }
  // A failed open leaves its messages in the private record's error area.
  ~loop_settings() {
    if (own) ocmo_settings_clear_error_area(own.get());
  }
  loop_settings(const loop_settings &) = delete;
  loop_settings &operator=(const loop_settings &) = delete;
};

void report(OCMOMBSLOOP *options, ocmo_mbsloop_fcn fcn, const char *message) {
  fcn(options, 0, nullptr, message, __FILE__, __LINE__);
}

// The master deal, kept by the options or opened now with the parse switches that would
// disturb a master deal cleared for the opening.
OCMO *open_master(OCMOMBSLOOP *options, OCMOMISC *settings, const char *path,
                  const loop_agency &a) {
  if (options->mbsloop_ocmop) return options->mbsloop_ocmop;
  const cm_restore_on_exit<ocmo_callback_fcn> progress(settings->ocmomisc_parse_progress_fcn);
  const cm_restore_on_exit<char *> single(settings->ocmomisc_alteruse.altu_single_tranche_only);
  const cm_restore_on_exit<altu_errmsg_fcn_t> errfcn(settings->ocmomisc_alteruse.altu_errmsg_fcn);
  settings->ocmomisc_parse_progress_fcn = nullptr;
  settings->ocmomisc_alteruse.altu_single_tranche_only = nullptr;
  settings->ocmomisc_alteruse.altu_errmsg_fcn = nullptr;
  return ocmo_deal(settings, path, a.master, 0, 0, 0, 0, nullptr, nullptr);
}

// What one loop asks of the connection.
struct loop_request {
  int32_t purpose;
  int32_t month;
  std::string path;
  std::string name;
};

// The master deal pointed at the first pool.
void point_deal(cmop deal, cmo_mbspool &s, const OCMOMBSLOOP *options, const loop_agency &a,
                const loop_request &r) {
  deal->deal_name = r.name;
  s.mbspool_code = a.code;
  s.mbspool_nhist = options->mbsloop_nhist > 0 ? options->mbsloop_nhist : 0;
  s.mbspool_tape = options->mbsloop_tape;
  s.mbspool_single_month = a.single_month ? 1 : 0;
  s.mbspool_hist_items = options->mbsloop_hist_items;
  s.mbspool_loop_factor = -1.0;
  if (!options->mbsloop_start_pool) s.mbspool_loop_mode = 1;
  else if (!options->mbsloop_single) s.mbspool_loop_mode = 2;
  else {
    s.mbspool_loop_mode = 3;
    if (options->mbsloop_single == 2 && options->mbsloop_pool)
      s.mbspool_loop_factor = options->mbsloop_pool->pi_factor;
  }
}

// The pools, one connection read each, until the caller or the data stop. `count`
// counts the pools delivered as they go, so that an error that ends the walk keeps them.
void walk(cmop deal, cmo_mbspool &s, OCMOMBSLOOP *options, ocmo_mbsloop_fcn fcn,
          const loop_request &r, int32_t *stop, int32_t &count) {
  while (!*stop) {
    const int32_t R = cm_dataconn_mbspool(deal, s, r.month, r.purpose);
    if (s.mbspool_loop_mode == 3) *stop = 1;
    if (R == kFoundNoCurrent && s.mbspool_single_month) break;
    if (R == kFoundWithGaps) cm_errdief(deal, 0, "Missing annual history file (.DAT)");
    if (R == kNoDataFile) cm_errdief(deal, 0, "Missing monthly loan data file (.DAT)");
    // 21: the read was refused and its error came back (an error trap took it).
    if (R == kNoMorePools || R == kFoundWithGaps || R == kNoDataFile || R == kRefused) break;
    if (cm_mbsloop_fix_pool(options, deal) != 0) continue;
    cm_mbsloop_optional_output(options, deal, s);
    const int32_t pool_month = conv_yyyymmdd_to_yymm(s.data_date);
    if (r.month != kEachLatest && month_calc_yymm(pool_month) > month_calc_yymm(r.month))
      continue;
    ++count;
    options->mbsloop_asof = s.data_date;
    if (fcn(options, pool_month, deal->run.pools, nullptr, nullptr, 0)) *stop = 1;
    if (s.mbspool_loop_mode == 3) *stop = 1;
  }
}

// The request of the loop: purpose, month, path and the first pool's deal name.
loop_request request_of(const OCMOMBSLOOP *options, const char *path, const loop_agency &a,
                        int32_t yymm) {
  loop_request r;
  r.purpose = options->mbsloop_all_history ? CMO_MBSPOOL_FOR_HISTORY : CMO_MBSPOOL_FOR_LOOP;
  r.path = path ? path : "";
  const bool percent = !r.path.empty() && r.path[0] == '%';
  if (percent) r.path.erase(0, 1);
  const char *start = options->mbsloop_start_pool
                          ? options->mbsloop_start_pool
                          : (a.agency == kAgencyRfc ? "zzzzzzzzzz" : "zzzzzz");
  char name[300];
  std::snprintf(name, sizeof name, a.format, percent ? "%" : "", start);
  r.name = name;
  r.month = yymm;
  return r;
}

// The connection's set-up and the walk, inside the master deal's entry shell.
int32_t run_loop(OCMO *handle, OCMOMBSLOOP *options, ocmo_mbsloop_fcn fcn, const loop_agency &a,
                 loop_request &r, int32_t *stop) {
  cmop deal = handle->ocmo_cmop;
  // Each loop starts from a fresh agency-pool state, also on a master deal kept from before.
  cm_free_mbspool(deal);
  cmo_mbspool &s = cm_deal_mbspool(deal);
  int32_t count = 0;
  const cm_restore_on_exit<int32_t> quiet(handle->ocmo_return_if_error, 1);
  const int rc = ocmo_entry(handle, "OCMO_MBSPOOL_LOOP", [&] {
    point_deal(deal, s, options, a, r);
    if (r.month == kLatestHistory)
      r.month = cm_mbsloop_latest_yymm(a.agency, cm_mbspool_path(deal, s, r.path.c_str(), 0).c_str(),
                                       s.mbspool_tape);
    // A month given is read as it is; month 0 reads each pool's latest data.
    s.read_asof_month = r.month != kEachLatest ? 1 : 0;
    if (r.month == kEachLatest) r.month = kLatestMonth;
    walk(deal, s, options, fcn, r, stop, count);
  });
  if (rc != 0) {
    report(options, fcn, cm_thread_get_cmoerrp(deal)->msgbuf);
    *stop = 1;
  }
  return count;
}

} // namespace

int32_t cm_mbsloop_fix_pool(OCMOMBSLOOP *, cmop deal) {
  if (!deal->run.pools) return 1;
  cm_fill_deal_extended_index_info(deal);
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    if (pip->pi_armp && pip->pi_armp->piarm_index_code > deal->cmo_nindex_info)
      cm_free_arm_chain(deal, pip->pi_armp);
    cm_mbspool_fill_cftype(deal, pip);
  }
  return 0;
}

void cm_mbsloop_optional_output(OCMOMBSLOOP *options, cmop deal, const cmo_mbspool &s) {
  const mpl *m = cm_mbspool_conn(deal, s);
  if (!m) return;
  if (options->mbsloop_cusip) std::strcpy(options->mbsloop_cusip, m->mpl_cusip);
  int32_t N = m->mpl_n_hist_req - 1;
  if (options->mbsloop_nhist > 0) N = std::min(N, options->mbsloop_nhist);
  if (!m->mpl_want_hist) return;
  const auto copy = [N](double *to, const std::vector<double> &from) {
    for (int32_t i = 0; to && i <= N && i < static_cast<int32_t>(from.size()); ++i) to[i] = from[i];
  };
  copy(options->mbsloop_vfactor, s.mbspool_vfactor);
  copy(options->mbsloop_vhist_a, s.mbspool_vextra_a);
  copy(options->mbsloop_vhist_b, s.mbspool_vextra_b);
  for (int32_t i = 0; i <= N; ++i) {
    if (options->mbsloop_vcount_a && m->mpl_xhist_curwam)
      options->mbsloop_vcount_a[i] = m->mpl_xhist_curwam[i];
    if (options->mbsloop_vcount_b && m->mpl_xhist_curwala)
      options->mbsloop_vcount_b[i] = std::max(0, m->mpl_xhist_curwala[i]);
  }
  if (options->mbsloop_vfactor) options->mbsloop_vfactor[0] = 1.0;
}

int32_t cm_mbspool_loop(OCMOMBSLOOP *options, const char *path, int32_t agency, int32_t yymm,
                        ocmo_mbsloop_fcn fcn, int32_t *stop) {
  *stop = 0;
  loop_settings settings(options->mbsloop_miscp);
  OCMOMISC *miscp = settings.miscp;
  const cm_restore_on_exit<int32_t> hide(miscp->ocmomisc_hide_errmsgs, 1);
  const cm_restore_on_exit<int32_t> ext(miscp->ocmomisc_accept_extended_index_list, 1);
  const loop_agency *a = agency_of(agency);
  if (!a) {
    report(options, fcn, "bad agency type");
    *stop = 1;
    return 0;
  }
  loop_request r = request_of(options, path, *a, yymm);
  OCMO *handle = open_master(options, miscp, r.path.c_str(), *a);
  if (!handle) {
    report(options, fcn, miscp->ocmomisc_err_msg1 ? miscp->ocmomisc_err_msg1 : "");
    *stop = 1;
    return 0;
  }
  const int32_t count = run_loop(handle, options, fcn, *a, r, stop);
  // The loop does not keep the agency cache's connection: the deal goes with the loop.
  if (options->mbsloop_miscp && options->mbsloop_miscp->ocmomisc_alteruse.altu_use_mbspool_cache) {
    report(options, fcn,
           "The agency pool-data cache of the agency pool loop (altu_mbspool_cache) is not "
           "supported yet");
    *stop = 1;
  }
  ocmo_free(&handle);
  options->mbsloop_ocmop = nullptr;
  return count;
}

extern "C" {

OCMO_API int32_t ocmo_mbspool_loop(OCMOMBSLOOP *options, const char *path, int32_t agency,
                                   int32_t yymm, ocmo_mbsloop_fcn fcn) {
  return ocmo_c_boundary(0, [&] {
    if (!options || !fcn) return 0;
    int32_t stop = 0;
    if (agency != -1) return cm_mbspool_loop(options, path, agency, yymm, fcn, &stop);
    int32_t count = 0;
    for (const int32_t each : kAllAgencies) {
      count += cm_mbspool_loop(options, path, each, yymm, fcn, &stop);
      if (stop) break;
    }
    return count;
  });
}

OCMO_API int32_t ocmo_run_mbspool_loop(OCMOMBSLOOP *options, const char *path, int32_t agency,
                                       int32_t asof_date, ocmo_mbsloop_fcn fcn) {
  return ocmo_c_boundary(0, [&] {
    if (!options || !fcn) return 0;
    int32_t month = asof_date;
    if (asof_date != kEachLatest && asof_date != kLatestHistory) {
      // A bad date of the caller is reported to the caller's function instead of ending the
      // process: nothing has been opened yet.
      if (!valid_yyyymmdd_with_31(asof_date)) {
        report(options, fcn, "OCMO_RUN_MBSPOOL_LOOP: Invalid asof date");
        return 0;
      }
      month = conv_yyyymmdd_to_yymm(asof_date);
    }
    return ocmo_mbspool_loop(options, path, agency, month, fcn);
  });
}

} // extern "C"
