// The thread accessors of the error routines. A deal run has no worker threads yet, so every
// thread uses the deal's own error record and environment.
#include "deal/thread_access.h"

#include "deal/errdie.h"

namespace {

constexpr const char *kGetThlockFailedMsg = "THREAD_GET_THLOCK failed";
constexpr const char *kReleaseThlockFailedMsg = "THREAD_RELEASE_THLOCK failed";

} // namespace

cmoerrp cm_thread_get_cmoerrp(cmop deal) { return deal->errp.get(); }

cmoenv *cm_thread_get_cmoenvp(cmop deal) { return deal->envp.get(); }

cmop cm_thread_get_matriarch_cmop(cmop deal) { return deal->matriarch ? deal->matriarch : deal; }

cmop cm_thread_get_thread_top_cmop(cmop deal) { return cm_thread_get_matriarch_cmop(deal); }

bool cm_thread_threads_active(cmop deal) { return deal->thctrl && deal->thctrl->threads_active; }

int cm_thread_get_thlock(thlock *lock, int wait, orvexsys_thread_t owner) {
  const int got = orvexsys_get_thlock(lock, wait, owner);
  if (got < 0) cm_dead_errdie(kGetThlockFailedMsg);
  return got;
}

void cm_thread_release_thlock(thlock *lock) {
  if (orvexsys_release_thlock(lock) < 0) cm_dead_errdie(kReleaseThlockFailedMsg);
}

void cm_thread_set_cmoth_ctrl_errmsg(cmop deal, int kind) {
  cmoth_ctrl *ctrl = deal->thctrl;
  if (!ctrl) return;
  thlock *global = &ctrl->locks[0];
  cm_thread_get_thlock(global, 1, orvexsys_thread_self());
  if (ctrl->errmsg_kind == 0) {
    ctrl->errmsg_kind = kind;
    ctrl->errmsg = cm_thread_get_cmoerrp(deal)->msgbuf;
  }
  cm_thread_release_thlock(global);
}
