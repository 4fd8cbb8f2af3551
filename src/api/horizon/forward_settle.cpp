// The public forward move of the settlement: later runs and statistics of the handle work as of
// the new date, and the handle's tranche information is refreshed for it.
#include <cstdio>

#include "analytics/stats/forward_stream_start.h"
#include "analytics/stats/statsparam_fill.h"
#include "api/foundation/entry_shell.h"
#include "api/handle/tranche_info.h"
#include "api/horizon/forward_settle.h"
#include "api/ocmo_horizon.h"
#include "api/recorder/call_recorder.h"
#include "api/ocmo_stats.h"
#include "clock/clock_setup.h"
#include "deal/errors/errdie.h"
#include "deal/items/blocks.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/schedule_met.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "util/calendar.h"

namespace {

using forward_provider_fcn = void (*)(OCMO *, int32_t, int32_t, int32_t, int32_t *);

// The deal-level tranche information and each tranche's entries as of the new settlement; the
// arrays stay (they also hold what the latest run left, which the statistics read), and the
// texts an entry holds are released before they are made again.
void refresh_tranche_info(OCMO *h, cmop deal) {
  cmo_intranches(h);
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_trno < 0 || t->t_trno > h->ocmo_max_trancheno) continue;
    for (char **texts : {h->ocmo_tranche_names, h->ocmo_tranche_types, h->ocmo_tranche_agents})
      if (texts) cmo_release(deal, texts[t->t_trno]);
    cmo_itninfo(deal, t, h);
  }
}

// The settlement clock of every block and tranche for the deal's settlement date now in force:
// the first period after it, the days to the next payment and the days accrued. The statistics
// start a tranche's stream at that period and accrue its interest for those days; a later run
// is entitled from it.
void refresh_settle_clocks(cmop deal) {
  if (deal->settle_date <= 0 || deal->clock.curper_anchor_date <= 0) return;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    cm_setup_block_settle_clock_info(deal, b, deal->settle_date);
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) cm_setup_tr_settle_clock_info(deal, t);
}

// Whether the run kept the records of the tranche.
bool records_kept(cmop deal, const tranche *t) {
  const int8_t where = deal->store.pay_tranches_where;
  return where == CMO_PAY_TRANCHES_MEMORY ||
         (where == CMO_PAY_TRANCHES_SINGLE && deal->store.single_trno == t->t_trno);
}

// The run's balance of a tranche of blocks before its statistics stream starts at the new
// settlement; 0 past the run's last period.
double run_balance_at_start(cmop deal, const tranche *t) {
  const int32_t end = cm_stats_stream_start(deal, t) - 1;
  if (end < 0 || end > deal->clock.endper) return 0.0;
  cm_read_tranche_extended(deal, t->t_trno, end, 1.0, 0);
  return deal->store.dskio_rec[DSKIOFLD_BALANCE];
}

// After a run the blocks stand at its end, so the refresh finds their balances paid down: a
// tranche the run kept stands at the run's balance as of the settlement in force (the update's
// balance when the settlement lies before the run's first period), and its factors follow.
void balances_from_run(OCMO *h, cmop deal) {
  if (h->ocmo_run_stage < 4 || !cm_cur_scen_dskiop(deal)) return;
  constexpr double kLeast = 0.0005;
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const int32_t i = t->t_trno;
    if (i < 0 || i > h->ocmo_max_trancheno || !t->t_blocks || !records_kept(deal, t)) continue;
    const double balance = run_balance_at_start(deal, t);
    const double base = t->t_origbal >= kLeast ? t->t_origbal : t->t_orig_py_bal;
    h->ocmo_tr_cur_bal[i] = balance;
    h->ocmo_tr_factor[i] = h->ocmo_tr_actual_factor[i] = base >= kLeast ? balance / base : 0.0;
  }
}

int32_t forward_work(OCMO *h, int32_t trancheno, int32_t fwd_date, int32_t fwd_option) {
  const bool recorded = isr_recording_active(h);
  if (recorded)
    isr_record_call(h, ISR_CALL_FORWARD_SETTLE_DATE, static_cast<void *>(h), trancheno, fwd_date,
                    fwd_option);
  const int32_t result = trancheno == OCMO_TRANCHE_STATSPARAM ? ocmo_select_statsparam(h, fwd_date)
                                                             : ocmo_move_settlement(h, fwd_date);
  if (recorded) isr_record_end_call(h, ISR_CALL_FORWARD_SETTLE_DATE);
  return result;
}

constexpr const char *kNoStatsparam = "OCMO_FORWARD_SETTLE_DATE: STATSPARAM not setup";
constexpr const char *kNoStatsparamAt =
    "OCMO_FORWARD_SETTLE_DATE: STATSPARAM for fwd date %ld is not setup";

} // namespace

int32_t ocmo_select_statsparam(OCMO *h, int32_t date) {
  cmop deal = h->ocmo_cmop;
  auto *chain = static_cast<ocmot_statsparam *>(h->ocmot_statsparam);
  if (!chain) {
    cm_errdie(deal, 0, nullptr, kNoStatsparam, "", "");
    return 0;
  }
  if (!deal->stats.statsparamp) cm_fill_statsparam(deal, nullptr, 0);
  ocmot_statsparam *found = chain;
  while (found && found->sp_settle_date != date) found = found->sp_next.get();
  if (!found) {
    cmoerrp e = cm_thread_get_cmoerrp(deal);
    std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, kNoStatsparamAt, static_cast<long>(date));
    cm_errdie(deal, 0, nullptr, e->msgbuf, "", "");
    return 0;
  }
  ocmot_statsparam *head = deal->stats.statsparamp.get();
  const ocmot_statsparam *current = head->sp_override ? head->sp_override : chain;
  const int32_t months = modiff_yyyymmdd(date, current->sp_start_date);
  head->sp_override = found == chain ? nullptr : found;
  return months;
}

int32_t ocmo_move_settlement(OCMO *h, int32_t date) {
  cmop deal = h->ocmo_cmop;
  const int32_t before = deal->clock.cdu_months_after_base;
  const int32_t after = cmo_forward_settle_date(deal, date);
  refresh_settle_clocks(deal);
  refresh_tranche_info(h, deal);
  balances_from_run(h, deal);
  return before - after;
}

extern "C" OCMO_API int32_t ocmo_forward_settle_date(OCMO *ocmop, int32_t trancheno,
                                                     int32_t fwd_date, int32_t fwd_option) {
  // fwd_option is for an outsourcing provider; the library's own move does not use it.
  int32_t result = 0;
  const ocmo_entry_spec spec{"OCMO_FORWARD_SETTLE_DATE", "ocmo_forward_settle_date",
                             ocmo_outsrc_rule::slot, OUTSRC_FORWARD_SETTLE_DATE,
                             "OCMO_FORWARD_SETTLE_DATE"};
  const int rc = ocmo_entry(
      ocmop, spec, [&] { result = forward_work(ocmop, trancheno, fwd_date, fwd_option); },
      [&](ocmo_callback_fcn f) {
        reinterpret_cast<forward_provider_fcn>(f)(ocmop, trancheno, fwd_date, fwd_option, &result);
      });
  return rc == 0 ? result : 0;
}
