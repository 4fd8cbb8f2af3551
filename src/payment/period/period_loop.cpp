// The period loop, the run's end and the per-period trigger and block services (see
// period_loop.h).
#include "payment/period/period_loop.h"

#include <algorithm>

#include "clock/clock_setup.h"
#include "deal/errors/user_callback.h"
#include "deal/items/class_refresh_masks.h"
#include "payment/period/debt_service_report.h"
#include "payment/period/period_steps.h"
#include "payment/period/run_init.h"
#include "payment/support/class_tree_refresh.h"

namespace {

// The handle's progress callback: (handle, 0, stage, period from 1, top deal, 1, 0, 0, 0, 0).
using loan_progress_fcn = int (*)(OCMO *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t, int32_t);

// The progress callback of the run, when the payments are to report to it: a top-level parse
// (no parse parent), a callback on the top deal's handle, a deal with present-value classes and
// a prepayment-penalty switch of at least 4.
loan_progress_fcn progress_callback(cmop deal) {
  if (deal->creator || deal->include_prepaypenalty < CMO_PROGRESS_MIN_PREPAYPENALTY) return nullptr;
  if (deal->run.class_pv_mode == 0) return nullptr;
  const cmop top = deal->matriarch ? deal->matriarch : deal;
  if (!top->ocmop || !top->ocmop->ocmo_loan_progress_fcn) return nullptr;
  return reinterpret_cast<loan_progress_fcn>(top->ocmop->ocmo_loan_progress_fcn);
}

// Reports the period to the progress callback; true when the callback asks to stop.
bool progress_says_stop(cmop deal) {
  const loan_progress_fcn fcn = progress_callback(deal);
  if (!fcn) return false;
  int result = 0;
  const int32_t period = deal->curper - deal->clock.startper + 1;
  const int32_t top = deal->parent ? 0 : 1;
  cm_call_user_callback(deal, [&] {
    result = fcn(deal->ocmop, 0, CMO_PROGRESS_STAGE_PAYMENTS, period, top, 1, 0, 0, 0, 0);
  });
  return result != 0;
}

} // namespace

void cm_payloop(cmop deal, int32_t known) {
  cm_payinit(deal, known);
  if (cm_period_services_built(deal)) {
    cm_date1(deal);
    while (deal->curper <= deal->clock.endper) {
      if (cm_pay_1_period(deal)) break;
      if (progress_says_stop(deal)) break;
      cm_next_month(deal);
    }
  }
  cm_close_all_debug_files(deal);
}

void cmo_payfini_one_tranche(cm_tranche_period_marks &m) {
  const int32_t base = static_cast<int32_t>(m.first_payper) - 1;
  if (m.last_prin_per == 0) {
    m.first_prin_relper = 0;
    m.last_prin_relper = 0;
  } else {
    m.last_prin_relper = m.last_prin_per - base;
    m.first_prin_relper = m.first_prin_per - base;
  }
  m.last_int_relper = m.last_int_per == 0 ? 0 : m.last_int_per - base;
}

void cm_payfini(cmop deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    cmo_payfini_one_tranche(cm_tranche_marks(deal, t));
}

void cm_complete_cfrun(cmop deal) {
  cmo_period_run &pr = cm_period_run(deal);
  pr.lastpay_curper = deal->clock.startper - 1;
  if (pr.optr_saved_terminate != 0) {
    cm_set_deal_terminate_date(deal, pr.optr_saved_terminate - 1, 0);
    pr.optr_saved_terminate = 0;
  }
}

void cm_reset_triggers_curper(cmop deal, int32_t mode, trig_save_curval_list *saved) {
  const int32_t n = deal->items.n_triggers;
  if (mode == 1 && saved && saved->capacity < n + 2) {
    saved->capacity = n + 2;
    saved->entries.assign(static_cast<size_t>(saved->capacity), cm_trig_save_entry{});
  }
  for (cmo_trigger *t = deal->items.triggers; t; t = t->trig_next) {
    if (mode != 1) t->trig_last_per = -1;
    if (!saved || mode == 0 || t->trig_no < 0 || t->trig_no >= saved->capacity) continue;
    cm_trig_save_entry &e = saved->entries[static_cast<size_t>(t->trig_no)];
    if (mode == 1) {
      e = {t->trig_testval, t->trig_targetval, t->trig_trigval, t->trig_effective};
    } else {
      t->trig_testval = e.testval;
      t->trig_targetval = e.targetval;
      t->trig_trigval = e.trigval;
      t->trig_effective = e.trig_effective;
    }
  }
}

void cm_reset_blocks_curper(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) b->b_int_per = 0;
}

trig_save_curval_list *cm_alloc_trig_save_curval_listp(cmop deal) {
  cmo_period_run &pr = cm_period_run(deal);
  if (trig_save_curval_list *head = pr.trig_save_free) {
    pr.trig_save_free = head->next;
    head->next = nullptr;
    return head;
  }
  pr.trig_save_made.push_back(std::make_unique<trig_save_curval_list>());
  return pr.trig_save_made.back().get();
}

void cm_free_trig_save_curval_listp(cmop deal, trig_save_curval_list **saved) {
  if (!saved || !*saved) return;
  cmo_period_run &pr = cm_period_run(deal);
  (*saved)->next = pr.trig_save_free;
  pr.trig_save_free = *saved;
  *saved = nullptr;
}

void cm_save_prev_per(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    // A delayed interest balance lags one period behind the begin balance: the next period
    // accrues on the balance at the end of the period before this one.
    if (b->blk_intbal_delay == 1) b->blk_accr_bal = b->blk_begbal;
    b->blk_begbal = b->blk_curbal;
  }
  cm_refresh_class_trees(deal, nullptr, CMO_REFRESH_CUR);
}

int32_t cm_clock_month(cmop deal) {
  const cmo_clock &c = deal->clock;
  return deal->curper - std::min(c.settle_per, c.startper - 1);
}
