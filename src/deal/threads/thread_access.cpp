// The thread accessors. Each is one look-up of the control block's slot key for the calling
// thread and a field read; no lock is taken.
#include "deal/threads/thread_access.h"

#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/errors/errdie.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/errors/parse_errors.h"

namespace {

constexpr const char *kGetThlockFailedMsg = "THREAD_GET_THLOCK failed";
constexpr const char *kReleaseThlockFailedMsg = "THREAD_RELEASE_THLOCK failed";

} // namespace

// The slot key is per thread, so the same deal can yield a different slot on each thread. Null
// means no control block or nothing bound, and the accessors below then fall back to the deal's
// own fields.
cmoth_envp cm_thread_bound_slot(cmop deal) {
  if (!deal->thctrl) return nullptr;
  return static_cast<cmoth_envp>(cmoth_key_get(deal->thctrl->slot_key));
}

cmoerrp cm_thread_get_cmoerrp(cmop deal) {
  cmoth_envp slot = cm_thread_bound_slot(deal);
  return slot ? slot->errp : deal->errp;
}

cmoenv *cm_thread_get_cmoenvp(cmop deal) {
  cmoth_envp slot = cm_thread_bound_slot(deal);
  return slot ? slot->envp : deal->envp;
}

// A null `env` stands for the calling thread's current environment. A reduced copy is exchanged
// for the deal's environment, but is returned itself when the deal has none.
cmoenv *cm_thread_shared_cmoenvp(cmoenv *env, cmop deal) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  return env->reduced && deal->envp ? deal->envp : env;
}

cmop cm_thread_get_matriarch_cmop(cmop deal) { return deal->matriarch ? deal->matriarch : deal; }

// The slot is tested first because unbinding clears the slot key but leaves the deal key set;
// without the test, an unbound thread would still get its earlier deal record instead of the
// matriarch.
cmop cm_thread_get_thread_top_cmop(cmop deal) {
  if (deal->thctrl && cm_thread_bound_slot(deal)) {
    if (auto *bound = static_cast<cmop>(cmoth_key_get(deal->thctrl->deal_key))) return bound;
  }
  return cm_thread_get_matriarch_cmop(deal);
}

mb *cm_thread_get_pool_mbp(cmop deal) {
  cmoth_envp slot = cm_thread_bound_slot(deal);
  return slot ? slot->pool_mbp : deal->pool_mbp;
}

void cm_thread_set_pool_mbp(cmop deal, mb *block) {
  if (cmoth_envp slot = cm_thread_bound_slot(deal))
    slot->pool_mbp = block;
  else
    deal->pool_mbp = block;
}

mb *cm_thread_get_util_mbp(cmop deal) {
  cmoth_envp slot = cm_thread_bound_slot(deal);
  return slot ? slot->util_mbp : deal->util_mbp;
}

// A bound slot gets its block on first use and keeps it for later calls.
mb *cm_thread_get_shifted_pool_mbp(cmop deal) {
  cmoth_envp slot = cm_thread_bound_slot(deal);
  if (!slot) return cm_get_shifted_pool_mbp(deal);
  if (!slot->shifted_pool_mbp) slot->shifted_pool_mbp = cm_alloc_shifted_pool_mbp(deal);
  return slot->shifted_pool_mbp;
}

// `i` must be from 0 to CMO_N_STLTSF_POOL_MBPS - 1. Both the vector and each block are made on
// first demand; binding a slot can drop them, so fetch the pointer again after a bind.
mb *cm_thread_get_stltsf_pool_mbp(cmop deal, int32_t i) {
  cmoth_envp slot = cm_thread_bound_slot(deal);
  if (!slot) return cm_get_stltsf_pool_mbp(deal, i);
  if (!slot->stltsf_pool_mbps)
    slot->stltsf_pool_mbps = cmo_alloc_vector<mb *>(deal, CMO_N_STLTSF_POOL_MBPS);
  if (!slot->stltsf_pool_mbps[i]) slot->stltsf_pool_mbps[i] = cm_alloc_shifted_pool_mbp_new(deal);
  return slot->stltsf_pool_mbps[i];
}

bool cm_thread_threads_active(cmop deal) {
  return deal->thctrl && deal->thctrl->mode != CMOTH_MODE_OFF;
}

// Only a negative result ends in the fatal error; zero and above go back to the caller unchanged.
int cm_thread_get_thlock(thlock *lock, int wait, orvexsys_thread_t owner) {
  const int got = orvexsys_get_thlock(lock, wait, owner);
  if (got < 0) cm_dead_errdie(kGetThlockFailedMsg);
  return got;
}

void cm_thread_release_thlock(thlock *lock) {
  if (orvexsys_release_thlock(lock) < 0) cm_dead_errdie(kReleaseThlockFailedMsg);
}

cmo_thlock_hold::cmo_thlock_hold(thlock *lock) : lock_(lock) {
  if (lock_) cm_thread_get_thlock(lock_, 1, orvexsys_thread_self());
}

cmo_thlock_hold::~cmo_thlock_hold() {
  if (lock_) cm_thread_release_thlock(lock_);
}

// The mode is consulted once, at construction. The destructor goes by the stored pointer, so a
// mode change during the hold cannot unbalance taking and releasing.
cmoth_global_lock_hold::cmoth_global_lock_hold(cmop deal)
    : cmo_thlock_hold(cm_thread_threads_active(deal) ? &deal->thctrl->locks[CMOTH_LOCK_GLOBAL]
                                                     : nullptr) {}

// The message is copied rather than pointed at: the slot that raised it may raise again before
// the waiting thread reads it, and its buffer would then hold the later message.
void cm_thread_set_cmoth_ctrl_errmsg(cmop deal, int kind) {
  cmoth_ctrl *ctrl = deal->thctrl;
  if (!ctrl) return;
  // Read once, so that the release at the end matches the lock taken here.
  const bool locked = ctrl->mode != CMOTH_MODE_OFF;
  thlock *global = &ctrl->locks[CMOTH_LOCK_GLOBAL];
  if (locked) cm_thread_get_thlock(global, 1, orvexsys_thread_self());
  // The first error wins: a nonzero kind makes later calls leave the message alone.
  if (ctrl->errmsg_kind == 0) {
    ctrl->errmsg_kind = kind;
    std::strncpy(ctrl->errmsg, cm_thread_get_cmoerrp(deal)->msgbuf, CMOTH_ERRMSG_SIZE - 1);
    // strncpy writes no terminator when the text fills all CMOTH_ERRMSG_SIZE - 1 bytes.
    ctrl->errmsg[CMOTH_ERRMSG_SIZE - 1] = '\0';
    cmop top = cm_thread_get_matriarch_cmop(deal);
    if (kind == CMO_JUMP_PARSE && top != deal) pass_pars_errdie(top, deal, 0, 0);
  }
  if (locked) cm_thread_release_thlock(global);
}
