// The worker threads of a cash-flow run of a top deal with a thread control block: the start,
// which decides whether the run uses threads and then binds the caller's thread to an
// environment slot under the deal lock, and the teardown, which joins every worker and gives the
// slot and the lock back, on the run's every way out.
#include "api/handle/cashflows_run.h"
#include "collateral/run/threads_off_decision.h"
#include "deal/errors/error_frame.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/assumption_holder.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

// Gives back what the caller's thread holds for a threaded run: the slot, bound or only taken
// (a bound slot hands its error state back to the deal's record first, where the caller reads
// it), and the deal lock. The slot's saved error frame belongs to this run and is dropped, and so
// is the thread's deal record, so that the next bind of this thread starts afresh.
void give_back(cmop deal, cmoth_envp slot, bool locked) {
  cmoth_ctrlp ctrl = deal->thctrl;
  if (slot) {
    if (deal->th.bound_slot == slot) {
      cm_thread_carry_error_state(deal->errp, slot->errp);
      cm_thread_disconnect_cmoth_envp(deal, slot);
    }
    deal->th.saved_jmpbuf = nullptr;
    deal->th.saved_call_depth = 0;
    cmoth_key_set(ctrl->deal_key, nullptr);
    cm_thread_give_back_envp(deal, ctrl, slot);
  }
  if (locked) cm_thread_release_thlock(&deal->th.deal_lock);
  ctrl->mode = CMOTH_MODE_OFF;
  cm_thread_empty_cfassum_holder(deal);
}

// The caller's thread takes a slot (waiting for one), the deal lock and binds the slot. The
// bind runs in a frame of its own, so that a failure gives back what was taken; once bound, the
// slot's record continues the deal's record: its error state and the entry point's frame.
void bind_caller(cmop deal) {
  cmoth_ctrlp ctrl = deal->thctrl;
  cmoerrp own = deal->errp;
  cmo_entry_frame *const entry = own->jmpbuf;
  const int32_t depth = own->call_depth;
  cmoth_envp slot = nullptr;
  bool locked = false;
  cm_with_error_frame(
      deal,
      [&] {
        slot = cmo_thread_get_envp(deal, ctrl, 1);
        deal->th.owner = orvexsys_thread_self();
        cm_thread_get_thlock(&deal->th.deal_lock, 1, deal->th.owner);
        locked = true;
        deal->th.saved_jmpbuf = own->jmpbuf;
        deal->th.saved_call_depth = own->call_depth;
        cm_thread_connect_cmoth_envp(deal, slot, 0);
        cm_thread_carry_error_state(slot->errp, own);
        slot->errp->jmpbuf = entry;
        slot->errp->call_depth = depth;
      },
      [&] { give_back(deal, slot, locked); });
}

} // namespace

// The frozen copy is made before any slot is bound, from the assumptions the caller's thread
// reads without one; a run without threads drops the copy of an earlier threaded run, which
// would otherwise stand for the run's assumptions. Every holder of the deal and of its worker
// copies is emptied: a thread binds again to copy this run's assumptions, never an earlier run's.
uint8_t cmo_thread_ocmo_cashflow_init(cmop deal) {
  cmoth_ctrlp ctrl = deal->thctrl;
  ctrl->error_raised = 0;
  ctrl->errmsg_kind = 0;
  cm_cfassum_free(deal, &deal->run.top_cfassump);
  if (cm_thread_turn_off_thread(deal)) {
    ctrl->mode = CMOTH_MODE_OFF;
    return 0;
  }
  ctrl->mode = CMOTH_MODE_CASHFLOW;
  deal->run.top_cfassump =
      cm_cpymalloc_cfassump_length(deal, nullptr, cm_active_cfassump(deal), 0, 0, nullptr);
  cm_thread_empty_cfassum_holder(deal);
  for (cmo_poolscf *p = deal->pw.copies; p; p = p->next) {
    p->state = CMO_POOLSCF_IDLE;
    p->step_period = 0;
    cm_thread_empty_cfassum_holder(p->copy);
  }
  return 1;
}

void cm_cf_start_threads(cmo_cf_run &r) {
  if (!r.top || !r.deal->thctrl) return;
  cm_setup_pay_tranches_where(r.deal, r.storage);
  if (cmo_thread_ocmo_cashflow_init(r.deal)) bind_caller(r.deal);
}

void cm_cf_thread_teardown(cmo_cf_run &r) {
  cmop deal = r.deal;
  const cmoth_ctrl *ctrl = deal->thctrl;
  if (!r.top || !ctrl || ctrl->mode != CMOTH_MODE_CASHFLOW) return;
  cm_thread_wait_delete_all_threads(deal);
  give_back(deal, deal->th.bound_slot, true);
}
