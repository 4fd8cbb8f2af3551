// The set-up steps of ocmo_stats: the position's checks, the forced statistics conventions, the
// statistics cash flows of the three sources, the discount-margin settings, the period windows
// and the accrued percentage.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analytics/pricing/tranche_measures.h"
#include "analytics/stats/forward_stream_start.h"
#include "api/handle/stats_call.h"
#include "api/ocmo_disc_margin.h"
#include "api/handle/cashflows_scenarios.h"
#include "api/support/tranche_info.h"
#include "api/support/tranche_results.h"
#include "clock/tranche_dates.h"
#include "clock/update_history.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/items/blocks.h"
#include "deal/items/expenses.h"
#include "deal/runstate/currencies.h"
#include "api/ocmo_stats.h"
#include "api/support/forced_conventions.h"
#include "api/support/run_validation.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/not_supported.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/tranche_utilmb.h"

namespace {

constexpr double NC = CMO_STATS_NOT_COMPUTABLE;

const char kOverrideNeedsStats[] =
    "OCMO_STATS: A previous call to OCMO_STATS is required to override tranche cashflows";
const char kOverrideNeedsVectors[] =
    "OCMO_STATS: You must provide a principal and interest vector when overriding tranche "
    "cashflows";
const char kOverrideTooLong[] =
    "OCMO_STATS: Number of months of overridden tranche cashflows too long for internal vectors ";
const char kStatsPrefix[] = "OCMO_STATS: ";
const char kNeedsCashflows[] = "OCMO_STATS: prerequisite is OCMO_CASHFLOWS or OCMO_PAY_1PERIOD";
const char kNoResidual[] = "OCMO_STATS:  cannot get tranche number 0;  deal has no residual";
const char kTrancheAbove[] = "OCMO_STATS:  tranche number %d > ntranches %d ";
const char kNoVectorDaycount[] =
    "OCMO_STATS: CFCORES do not support forced daycount method as OCMO_DAYCOUNT_VECTOR. Reset "
    "ocmo_stats_force_daycount_method";

bool checks_run(cmop deal) { return cm_thread_get_cmoerrp(deal)->errchk_level >= 0; }

// Raises the message as an error check; true when it came back (taken by a trap).
bool refuse(cmop deal, const char *message) {
  cmo_error_checking_scope bracket(deal);
  cm_errdie(deal, 0, nullptr, message, "", "");
  return true;
}

// The room of the utility block's vectors: periods 0 to this index.
int32_t block_room(const mb *m) { return m && m->mb_vprincipal ? m->hd.mb_lastidx : -1; }

void check_override(ocmo_stats_call &c) {
  OCMO *h = c.h;
  if (checks_run(c.deal)) {
    if (h->ocmo_run_stage < 5 && refuse(c.deal, kOverrideNeedsStats)) c.done = true;
    else if ((!h->ocmot_vprincipal || !h->ocmot_vinterest) &&
             refuse(c.deal, kOverrideNeedsVectors))
      c.done = true;
  }
  // The copy into the utility block is bounded whatever the check level: a run of more months
  // than the block holds is refused.
  if (!c.done && (h->ocmot_matures < 0 ||
                  h->ocmot_matures > block_room(cm_thread_get_util_mbp(c.deal)))) {
    cm_errdieno(c.deal, kOverrideTooLong, h->ocmot_matures);
    c.done = true;
  }
  if (!c.done && (!h->ocmot_vprincipal || !h->ocmot_vinterest)) c.done = true;
  ocm_set_bad_results(h, 1);
}

// The tranche number is checked whatever the check level: the call never goes on with a
// tranche that does not exist.
void check_tranche(ocmo_stats_call &c) {
  OCMO *h = c.h;
  OCMO *top = cm_thread_get_matriarch_cmop(c.deal)->ocmop;
  // While the engine runs a child for its parent the top deal's own run is not complete yet.
  if (checks_run(c.deal) && !cm_collat_run(c.deal).internal_child_run && (!top || top->ocmo_run_stage < 4) &&
      refuse(c.deal, kNeedsCashflows))
    c.done = true;
  cmoerrp e = cm_thread_get_cmoerrp(c.deal);
  if (!c.done && c.trno == 0 && !h->ocmo_has_residual) {
    std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, "%s", kNoResidual);
    refuse(c.deal, e->msgbuf);
    c.done = true;
  }
  if (!c.done && c.trno > h->ocmo_ntranches) {
    std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, kTrancheAbove, c.trno, h->ocmo_ntranches);
    refuse(c.deal, e->msgbuf);
    c.done = true;
  }
  ocm_set_bad_results(h, 1);
  // Opens in the closing-schedule cases 1 and 2 go without the check of the tranche's groups.
  const int32_t closing = c.deal->closing_sched_case;
  if (!c.done && closing != 1 && closing != 2 &&
      !cmoi_validate_for_single_tranche_only_group(c.deal, c.trno, kStatsPrefix))
    c.done = true;
}

// The low byte of a handle setting, as a signed code.
int32_t low_byte(int32_t v) { return static_cast<int8_t>(v & 0xff); }

int32_t effective_bd(cmop deal, int32_t requested) {
  int32_t bd = requested;
  if (bd == -2) bd = deal->conv.forced_bd ? deal->conv.forced_bd->convention : -1;
  return bd == -3 ? 0 : bd;
}

int32_t effective_dc(cmop deal, int32_t requested) {
  const int32_t magnitude = std::abs(requested) & ~0x40;
  int32_t dc = requested < 0 ? -magnitude : magnitude;
  if (dc == -2) dc = deal->conv.forced_dc ? deal->conv.forced_dc->method : -1;
  return dc;
}

// The override vectors copied into the utility block; the balance and cash flow derived when
// the caller gave none.
void override_cashflows(ocmo_stats_call &c) {
  OCMO *h = c.h;
  mb *m = cm_thread_get_util_mbp(c.deal);
  const int32_t n = h->ocmot_matures;
  c.deal->stats.stats_trno = CMO_STATS_TRNO_FIRST;
  auto copy = [n](double *dst, const double *src) {
    if (dst == src) return;
    for (int32_t t = 0; t <= n; ++t) dst[t] = src[t];
  };
  copy(m->mb_vprincipal, h->ocmot_vprincipal);
  copy(m->mb_vinterest, h->ocmot_vinterest);
  if (h->ocmot_vbalance) {
    copy(m->mb_vbalance, h->ocmot_vbalance);
  } else {
    m->mb_vbalance[n] = 0.0;
    for (int32_t t = n; t >= 1; --t) m->mb_vbalance[t - 1] = m->mb_vbalance[t] + m->mb_vprincipal[t];
    h->ocmot_vbalance = m->mb_vbalance;
  }
  if (h->ocmot_vcashflow) {
    copy(m->mb_vcashflow, h->ocmot_vcashflow);
  } else {
    for (int32_t t = 0; t <= n; ++t) m->mb_vcashflow[t] = m->mb_vprincipal[t] + m->mb_vinterest[t];
    h->ocmot_vcashflow = m->mb_vcashflow;
  }
  h->ocmot_balance = m->mb_vbalance[0];
  m->hd.mb_balance = c.basis = c.current = m->mb_vbalance[0];
  m->hd.mb_first_per = 0;
  m->hd.mb_last_per = static_cast<int16_t>(n);
  m->hd.mb_pay_freq = 12;
  m->hd.mb_delay_days = static_cast<int16_t>(h->ocmot_delay_days);
  if (h->ocmot_accrued_days >= 0) h->ocmot_accrued = m->mb_vinterest[1] * h->ocmot_accrued_days / 30.0;
  c.block = m;
}

// The record of the handle's chain the statistics use: the deal's current record (chosen by a
// forward date) when it belongs to the chain; otherwise the chain's head, and the deal forgets
// its choice.
const ocmot_statsparam *current_statsparam(cmop deal, ocmot_statsparam *chain) {
  ocmot_statsparam *head = deal->stats.statsparamp.get();
  if (!head || !head->sp_override) return chain;
  for (const ocmot_statsparam *r = chain; r; r = r->sp_next.get())
    if (r == head->sp_override) return r;
  head->sp_override = nullptr;
  return chain;
}

// The caller's parameter record: no cash flows in the block; the record is what the per-period
// core discounts.
void statsparam_cashflows(ocmo_stats_call &c) {
  OCMO *h = c.h;
  c.deal->stats.stats_trno = CMO_STATS_TRNO_STATSPARAM;
  mb *m = cm_thread_get_util_mbp(c.deal);
  c.block = m;
  h->ocmot_balance = c.basis = c.current = 0.0;
  h->ocmot_accrued = 0.0;
  if (m) {
    m->hd.mb_first_per = m->hd.mb_last_per = 0;
    m->hd.mb_pay_freq = 12;
    m->hd.mb_delay_days = 0;
    m->hd.mb_balance = 0.0;
  }
  auto *chain = static_cast<ocmot_statsparam *>(h->ocmot_statsparam);
  if (!chain) {
    c.mode = OCMOPY_CASHFLOWS;
    return;
  }
  const ocmot_statsparam *rec = current_statsparam(c.deal, chain);
  if (m) m->hd.mb_last_per = static_cast<int16_t>(rec->sp_nper);
  h->ocmot_balance = c.basis = c.current = rec->sp_pybasis;
  if (m) m->hd.mb_balance = rec->sp_pybasis;
  h->ocmot_accrued = rec->sp_accruedint;
  if (rec->sp_pseudotype == 10 && (c.mode == OCMOPY_PRICE || c.mode == OCMOPY_FULL_PRICE))
    c.mode = OCMOPY_CASHFLOWS;
}

// The windows of override vectors: first and last principal periods and the last period with
// a flow or an outstanding balance.
void override_windows(ocmo_stats_call &c) {
  OCMO *h = c.h;
  const mb *m = c.block;
  const int32_t last = m->hd.mb_last_per;
  h->ocmot_lockout = h->ocmot_last_prin_per = 0;
  int32_t matures = 0;
  for (int32_t t = 0; t <= last; ++t)
    if (m->mb_vprincipal[t] > 0.01) {
      h->ocmot_lockout = t;
      break;
    }
  if (h->ocmot_lockout > 0)
    for (int32_t t = last; t >= 1; --t)
      if (m->mb_vprincipal[t] > 0.01) {
        h->ocmot_last_prin_per = t;
        break;
      }
  for (int32_t t = last; t >= 0; --t)
    if (std::fabs(m->mb_vcashflow[t]) >= 0.00005 || (t > 0 && m->mb_vbalance[t - 1] >= 0.0005)) {
      matures = t;
      break;
    }
  h->ocmot_matures = matures;
}

void dm_setup(ocmo_stats_call &c) {
  OCMO *h = c.h;
  const int32_t calc = h->ocmo_calc_disc_margin;
  c.dm_index = -1;
  if (calc == 9999) {
    c.dm_index = 9999;
  } else if (calc != 0) {
    const auto *rec = static_cast<const ocmot_statsparam *>(h->ocmot_statsparam);
    if (c.trno == OCMO_TRANCHE_STATSPARAM) c.dm_index = calc >= 10000 ? calc - 10000 : rec ? rec->sp_dm_indextype : -1;
    else if (c.trno >= 0 || calc >= 10000)
      c.dm_index = ocmo_disc_margin_over_which_index(h, c.trno);
  }
  h->ocmot_dm_index = c.dm_index;
}

// Forecast mode: the periods from the deal's first result period to the tranche's entitled
// period. Known (update-file) periods taken into the forecast need the deal's count of them.
bool forecast_offset(ocmo_stats_call &c, trp t) {
  OCMO *h = c.h;
  const int32_t first_result = c.deal->store.init_start_uservect_per;
  h->ocmot_fcast_offset = std::max(0, static_cast<int32_t>(t->t_entitled_per) - first_result - 1);
  if (h->ocmo_stats_access_known_cf_nmon > 0 && c.deal->store.hist_npers > 0) {
    cm_not_supported(c.deal, "Known cash flows taken into the forecast statistics",
                     "ocmo_stats_access_known_cf_nmon");
    return false;
  }
  return true;
}

// The builder flags of the request: mode 9 is forecast mode and prices nothing.
int32_t builder_flags(ocmo_stats_call &c) {
  int32_t flags = 0;
  if (c.mode == OCMOPY_FORECASTED_CASHFLOWS) {
    flags |= CMO_UTILMB_CHILD;
    c.mode = OCMOPY_CASHFLOWS;
  }
  if (c.h->ocmo_stats_ignore_abpd_cfs) flags |= CMO_UTILMB_STOP_AT_PDWHEN;
  if (c.curper_flag) flags |= CMO_UTILMB_FOLD_FIRST;
  if (c.face <= 0.01 && c.h->ocmo_stats_unscaled == 1) flags |= CMO_UTILMB_WHOLE;
  return flags;
}

// The position's balance, basis, face, factors and their date, accrued interest and the
// handle's tranche vectors.
void position(ocmo_stats_call &c, double multiplier, bool no_record) {
  OCMO *h = c.h;
  const int32_t i = c.trno;
  c.current = h->ocmo_tr_start_bal[i];
  h->ocmot_balance = c.current * multiplier;
  double orig_face = 0.0;
  const double *surplus = nullptr;
  int32_t explicit_basis = 0;
  cm_itranche_info(h, i, c.face, multiplier, &c.basis, &orig_face, &h->ocmot_accrued_days,
                   &h->ocmot_delay_days, &h->ocmot_py_factor, &h->ocmot_factor, &surplus,
                   &explicit_basis);
  h->ocmot_orig_face = orig_face;
  // The factors are those of the update the deal stands at.
  h->ocmot_factor_date = cm_latest_update_date(c.deal);
  if (no_record) {
    h->ocmot_accrued = h->ocmot_alt_accrued = 0.0;
    return;
  }
  h->ocmot_accrued = h->ocmo_tr_accrued[i] * multiplier;
  h->ocmot_alt_accrued = h->ocmo_alt_accrued_trancheno == i ? h->ocmo_alt_accrued * multiplier
                                                             : h->ocmot_accrued;
}

// The statistics cash flows of a tranche of the run: the stored scenario's results, the period
// markers handed back to the tranches, the currency, the block for the position, the run's
// per-tranche results, then the position and the tranche information.
void tranche_cashflows(ocmo_stats_call &c) {
  OCMO *h = c.h;
  const bool no_record = ocmo_memstore_ith_scenario(h, 1) != 0;
  const trp t = cm_tr_lookup(c.deal, c.trno);
  // The per-tranche arrays are made with the handle's tranche information.
  if (!t || !h->ocmo_tr_start_bal || !h->ocmo_tr_vfirst_per) {
    c.done = true;
    return;
  }
  cmo_set_icf_tranches(c.deal, h->ocmo_tr_vfirst_per, h->ocmo_tr_vlast_prin_per,
                       h->ocmo_tr_vlast_int_per, h->ocmo_tr_vlast_prin_dealper,
                       h->ocmo_tr_vlast_int_dealper);
  // After a forward settlement the stream, the position's balance and its accrued interest are
  // those from the tranche's first period after the new date.
  const cm_stats_forward_start forward_start(c.deal);
  // The run starts the period after the deal's base update: the clock is never short of it.
  h->ocmot_start_lag = 0;
  // An exchange into a forced currency is never dropped: without it the position would be
  // priced in the tranche's own currency as if it were the one asked for.
  if (h->ocmo_stats_force_currencyp) {
    cm_not_supported(c.deal, "Exchange into the forced currency of the statistics",
                     "cm_tranche_get_currency");
    c.done = true;
    return;
  }
  const currency_rec *cur = t->t_currency ? t->t_currency : c.deal->run.deal_currency;
  h->ocmot_currency = cur ? cur->number : 0;
  const bool forecast = c.mode == OCMOPY_FORECASTED_CASHFLOWS;
  const int32_t flags = builder_flags(c);
  if (forecast && !forecast_offset(c, t)) {
    c.done = true;
    return;
  }
  double scale = 1.0;
  c.block = cmo_make_tranche_utilmb(c.deal, c.trno, c.face, h->ocmo_stats_pct_princ,
                                    h->ocmo_stats_pct_int, flags, nullptr, &scale);
  // No block ends the set-up: the call goes to its end.
  if (!c.block) {
    c.done = true;
    return;
  }
  cmo_icf_tranches(c.deal, c.trno, c.curper_flag, flags, h->ocmo_tr_vfirst_per,
                   h->ocmo_tr_vlast_prin_per, h->ocmo_tr_vlast_int_per, h->ocmo_tr_vlast_cf_per,
                   h->ocmo_tr_vlast_prin_dealper, h->ocmo_tr_vlast_int_dealper,
                   h->ocmo_tr_start_bal, h->ocmo_tr_accrued, &h->ocmo_alt_accrued, nullptr,
                   nullptr, nullptr);
  position(c, scale, no_record);
}

int32_t tranche_kind(const ocmo_stats_call &c) {
  const OCMO *h = c.h;
  return h->ocmo_tr_kind && c.trno <= h->ocmo_max_trancheno ? h->ocmo_tr_kind[c.trno] : 0;
}

bool price_percent(int32_t mode) { return mode == OCMOPY_PRICE || mode == OCMOPY_FULL_PRICE; }

// The lockout of the tranche's kind and the modes a kind does not price.
void kind_lockout(ocmo_stats_call &c) {
  OCMO *h = c.h;
  const int32_t kind = tranche_kind(c);
  h->ocmot_lockout = 0;
  if (kind >= CMO_TK_CREDIT && kind <= 7) {
    if (price_percent(c.mode)) c.mode = OCMOPY_CASHFLOWS;
  } else if (kind == CMO_TK_SYMVAR) {
    if (c.mode != OCMOPY_FILL_STATSPARAM) c.mode = OCMOPY_CASHFLOWS;
  } else if (kind == CMO_TK_EXPENSE) {
    const trp t = cm_tr_lookup(c.deal, c.trno);
    const bool referenced = t && t->t_expp && t->t_expp->exp_ref_trancheno > 0;
    if (price_percent(c.mode) && !referenced) c.mode = OCMOPY_CASHFLOWS;
  } else {
    int32_t unused_a = 0, unused_b = 0;
    cmo__lockout(c.block, &h->ocmot_lockout, &unused_a, &unused_b);
  }
}

// The windows of a tranche of the run: the lockout of its kind, then the last principal period
// and the maturity from its run markers (on the deal's period scale in forecast mode).
void tranche_windows(ocmo_stats_call &c) {
  OCMO *h = c.h;
  const int32_t i = c.trno;
  kind_lockout(c);
  if (h->ocmot_fcast_offset == 0) {
    h->ocmot_last_prin_per = h->ocmo_tr_vlast_prin_per[i];
    h->ocmot_matures = std::max(h->ocmot_last_prin_per, h->ocmo_tr_vlast_int_per[i]);
  } else {
    const int32_t first_result = c.deal->store.init_start_uservect_per;
    const int32_t last_prin = h->ocmo_tr_vlast_prin_dealper[i];
    const int32_t last_int = h->ocmo_tr_vlast_int_dealper[i];
    h->ocmot_last_prin_per = std::max(0, last_prin - first_result);
    h->ocmot_matures =
        last_int > last_prin ? std::max(0, last_int - first_result) : h->ocmot_last_prin_per;
  }
  h->ocmot_lockout = std::min(h->ocmot_lockout, h->ocmot_last_prin_per);
  if (h->ocmo_stats_ignore_abpd_cfs) {
    const int32_t last = c.block->hd.mb_last_per;
    h->ocmot_matures = std::min(h->ocmot_matures, last);
    h->ocmot_last_prin_per = std::min(h->ocmot_last_prin_per, last);
    h->ocmot_lockout = std::min(h->ocmot_lockout, last);
  }
}

} // namespace

void ocm_set_bad_results(OCMO *h, int32_t wal) {
  for (double *f : {&h->ocmot_balance, &h->ocmot_price_amount, &h->ocmot_full_amount,
                    &h->ocmot_price, &h->ocmot_full_price, &h->ocmot_yield,
                    &h->ocmot_yldcrv_spread, &h->ocmot_yldcrv_maturity, &h->ocmot_mod_duration,
                    &h->ocmot_convexity, &h->ocmot_netmoney_principal, &h->ocmot_netmoney_accrued,
                    &h->ocmot_netmoney, &h->ocmot_disc_margin, &h->ocmot_disc_margin_semiannual})
    *f = NC;
  if (!wal) return;
  h->ocmot_wal = h->ocmot_wal_2 = h->ocmot_wal_3 = h->ocmot_wal_net = NC;
}

void cm_stats_check_position(ocmo_stats_call &c) {
  if (c.trno == OCMO_TRANCHE_OVERRIDE) check_override(c);
  else if (c.trno < 0) ocm_set_bad_results(c.h, 0);
  else check_tranche(c);
}

void cm_stats_forced_conventions(ocmo_stats_call &c) {
  cmo_stats_fields &s = c.deal->stats;
  const int32_t bd = effective_bd(c.deal, low_byte(c.h->ocmo_stats_force_businessday_method));
  const int32_t requested_dc = low_byte(c.h->ocmo_stats_force_daycount_method);
  const int32_t dc = effective_dc(c.deal, requested_dc);
  if (dc == DC_VECTOR && checks_run(c.deal) && refuse(c.deal, kNoVectorDaycount)) {
    c.done = true;
    return;
  }
  s.stats_force_bdmethod = static_cast<int8_t>(bd);
  s.stats_force_daycount = static_cast<int8_t>(dc == DC_VECTOR ? -1 : dc);
  s.stats_force_daycount_flags = static_cast<int8_t>(requested_dc);
  const bool forcing = s.stats_force_bdmethod != -1 || s.stats_force_daycount != -1;
  if (forcing || c.deal->conv.forced_bd || c.deal->conv.forced_dc)
    cmo_set_force_daycount_businessday(c.deal, 0, s.stats_force_daycount, s.stats_force_bdmethod);
}

void cm_stats_build_cashflows(ocmo_stats_call &c) {
  if (c.trno == OCMO_TRANCHE_OVERRIDE) {
    override_cashflows(c);
    return;
  }
  if (c.trno < 0) {
    statsparam_cashflows(c);
    return;
  }
  tranche_cashflows(c);
}

void cm_stats_windows_and_accrued(ocmo_stats_call &c) {
  OCMO *h = c.h;
  dm_setup(c);
  if (c.trno == OCMO_TRANCHE_OVERRIDE) override_windows(c);
  else if (c.trno >= 0) tranche_windows(c);
  h->ocmot_price = h->ocmot_full_price = 0.0;
  h->ocmot_accrued_pct = c.basis >= 0.0005 ? h->ocmot_accrued * 100.0 / c.basis : 0.0;
}
