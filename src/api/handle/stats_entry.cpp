// The public statistics entry ocmo_stats: the order of its steps, the refusals that always run
// and the state it leaves on the handle and the deal.
#include <algorithm>
#include <cmath>

#include "analytics/stats/aux_vects.h"
#include "api/recorder/call_recorder.h"
#include "api/foundation/entry_shell.h"
#include "api/handle/stats_call.h"
#include "api/tax/tax_statistics.h"
#include "api/ocmo_stats.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_checking.h"

namespace {

const char kRump[] =
    "OCMO_STATS: attempt to use \"rump\" ocmo; alloved only when altu_allow_child_cf_access set "
    "or ALTU_ALLOW_CHILD_SCEN_CF used for parent deal with DEFINE DEAL_DATA_FROM_CHILD";
const char kFillNeedsTranche[] = "OCMOPY_FILL_STATSPARAM can only be run with a tranche";
const char kOptintNeedsTranche[] = "OCMOPY_CALC_PRICE_OPTINT can only be run with a tranche";
const char kOptintZero[] = "OCMOPY_CALC_PRICE_OPTINT must use 0. as py_val";
const char kBadMode[] = "OCMO_STATS:  bad price/yield mode";

using stats_provider_fcn = void (*)(OCMO *, int, double, int, double, int *);

// Raises a refusal; true when it came back (taken by a trap), so the call ends all the same.
bool refuse(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, "", "");
  return true;
}

// The first refusals, which run whatever the check level.
bool refused_early(ocmo_stats_call &c) {
  // The engine prices a child's tranches through the child's handle while it runs the child.
  if (c.h->ocmo_parent_ocmop && !cm_collat_run(c.deal).internal_child_run) return refuse(c.deal, kRump);
  if (c.mode == OCMOPY_FILL_STATSPARAM) {
    if (c.trno < 0) return refuse(c.deal, kFillNeedsTranche);
    c.h->ocmot_statsparam = nullptr;
  }
  if (c.mode == OCMOPY_CALC_PRICE_OPTINT) {
    if (c.trno < 0) return refuse(c.deal, kOptintNeedsTranche);
    if (c.py_val != 0.0) return refuse(c.deal, kOptintZero);
  }
  return false;
}

// Mode 9 is forecast mode only on the tranche path; elsewhere it is outside the table.
bool mode_in_table(const ocmo_stats_call &c) {
  if (c.mode == OCMOPY_FORECASTED_CASHFLOWS) return c.trno >= 0;
  return c.mode >= OCMOPY_CASHFLOWS && c.mode <= OCMOPY_CALC_PRICE_OPTINT;
}

bool bad_mode(ocmo_stats_call &c) {
  if (mode_in_table(c) || c.h->ocmo_select_ocmot_vect_default) return false;
  if (cm_thread_get_cmoerrp(c.deal)->errchk_level < 0) return false;
  cmo_error_checking_scope bracket(c.deal);
  return refuse(c.deal, kBadMode);
}

void start_statistics(ocmo_stats_call &c) {
  OCMO *h = c.h;
  h->ocmo_run_stage = 5;
  c.deal->stats.in_stats_call = 1;
  // The statistics discount from the settlement date in use (a forward settlement replaces the
  // deal's own there): the first pay-date entry and every non-tranche stream start from it.
  c.deal->stats.stats_settle_date = c.deal->settle_date;
  h->ocmot_trancheno = c.trno;
  cm_setup_stats_calc_aux_vects(c.deal, 0, 2);
  cm_setup_stats_calc_aux_vects(c.deal, 1, 2);
  h->ocmot_py_aux = h->ocmot_dm_aux = nullptr;
  h->ocmot_fcast_offset = 0;
}

// The statistics-in-progress flag is lowered however the work ends.
struct in_stats_call_scope {
  cmop deal;
  ~in_stats_call_scope() { deal->stats.in_stats_call = 0; }
};

// Below these a balance and a period's cash flow are none (the windows' thresholds).
constexpr double kNoBalance = 0.0005;
constexpr double kNoCashflow = 0.00005;

// A tranche paid down before the statistics start: no balance at the start and no cash flow
// after it. Nothing is left to price, so its price, yield, life, risk and money fields keep the
// not-computable marks; a price of 0 at any yield and a life or duration of 0 would read as
// measures of a position that does not exist. Its balance (0), accrued interest and windows
// stay as the set-up gave them. The parameter record of mode 10 is still filled.
bool paid_down_before_start(const ocmo_stats_call &c) {
  const mb *m = c.block;
  if (c.trno < 0 || c.mode == OCMOPY_FILL_STATSPARAM || !m || !m->mb_vcashflow || c.h->ocmot_balance >= kNoBalance) return false;
  const int32_t last = std::min<int32_t>(m->hd.mb_last_per, m->hd.mb_lastidx);
  for (int32_t t = 1; t <= last; ++t)
    if (std::fabs(m->mb_vcashflow[t]) >= kNoCashflow) return false;
  return true;
}

void mark_nothing_left(OCMO *h) {
  const double balance = h->ocmot_balance;
  ocm_set_bad_results(h, 1);
  h->ocmot_balance = balance;
}

// The statistics of the position, from its cash flows to its risk measures; every early end
// goes on to the end of the call.
void statistics(ocmo_stats_call &c) {
  in_stats_call_scope lower{c.deal};
  start_statistics(c);
  cm_stats_build_cashflows(c);
  if (c.done) return;
  cm_stats_windows_and_accrued(c);
  if (c.done || !ocm_stats_calc_tr_taxcf(c.h, c.trno)) return;
  if (paid_down_before_start(c)) return mark_nothing_left(c.h);
  if (c.mode == OCMOPY_CASHFLOWS) return;
  cm_stats_average_lives(c);
  cm_stats_price_yield(c);
  if (c.done) return;
  cm_stats_risk_measures(c);
}

void stats_work(ocmo_stats_call &c) {
  if (refused_early(c)) return;
  cm_stats_check_position(c);
  // A residual's (and the COLLAT tranche's) taxable income comes from statistics requests of
  // other tranches on this handle, made before this request starts its own.
  if (c.done || (c.trno >= 0 && !ocm_stats_prep_res_tr_taxcf(c.h, c.trno))) return;
  cm_stats_forced_conventions(c);
  if (c.done || bad_mode(c)) return;
  statistics(c);
  cm_stats_paid_down_check(c);
}

} // namespace

extern "C" OCMO_API int ocmo_stats(OCMO *ocmop, int trancheno, double face, int py_mode,
                                   double py_val) {
  int result = 0;
  const ocmo_entry_spec spec{"OCMO_STATS", "ocmo_stats", ocmo_outsrc_rule::slot, OUTSRC_STATS};
  const int rc = ocmo_entry(
      ocmop, spec,
      [&] {
        const bool recorded = isr_recording_active(ocmop);
        if (recorded) {
          isr_record_step_settings(ocmop, ISR_CALL_STATS, ISR_DEST_SET, nullptr);
          isr_record_call(ocmop, ISR_CALL_STATS, static_cast<void *>(ocmop), trancheno, face,
                          py_mode, py_val);
        }
        ocmo_stats_call c{ocmop, ocmop->ocmo_cmop, trancheno, face, py_mode & ~OCMOPY_CURPER_FLAG,
                          py_val, py_mode & OCMOPY_CURPER_FLAG};
        stats_work(c);
        if (recorded) isr_record_end_call(ocmop, ISR_CALL_STATS);
      },
      [&](ocmo_callback_fcn f) {
        reinterpret_cast<stats_provider_fcn>(f)(ocmop, trancheno, face, py_mode, py_val, &result);
      });
  return rc == 0 ? result : rc;
}
