// The thread control block, its environment slots, the thread objects of deal records, the list
// of started threads and the first error of a threaded run.
#include "deal/threads/thread_control.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/record/environment.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/assumption_holder.h"
#include "deal/threads/memory_pools.h"
#include "deal/threads/refill_thread.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"

namespace {

constexpr const char *kMutexCreateFailedMsg = "THREAD_MUTEX_CREATE failed - maybe out of memory";
constexpr const char *kCondInitFailedMsg = "THREAD_COND_INIT failed - maybe out of memory";
constexpr const char *kInitThlockFailedMsg = "THREAD_INIT_THLOCK failed - maybe out of memory";
constexpr const char *kMutexLockFailedMsg = "THREAD_MUTEX_LOCK failed";
constexpr const char *kMutexUnlockFailedMsg = "THREAD_MUTEX_UNLOCK failed";
constexpr const char *kLoancfPendsFmt = "Internal error: CMOTH_N_LOANCF_PENDS must be %d";

// These seven sizes add up to 65 and must keep matching CMOTH_N_LOANCF_PENDS; a group that changes
// size needs the constant changed with it, or building a control block stops in
// cm_thread_qa_cmoth_n_loancf_pends.
constexpr int32_t kLoancfPendGroups[] = {20, 8, 9, 7, 6, 5, 10};
constexpr int32_t kForcedCount = 10000;
constexpr int32_t kMaxThreads = 1000;
constexpr int32_t kStltsfBlocks = CMO_N_STLTSF_POOL_MBPS;

// ---- Thread-specific keys ----

struct key_value {
  uint64_t id;
  void *value;
};
// Numbering starts at 1 because id 0 marks a key that was not created; the atomic step gives two
// deals set up at the same time different ids.
std::atomic<uint64_t> g_next_key_id{1};
// Each thread has its own list, so the look-ups below need no lock. An entry exists only while its
// value is not null.
thread_local std::vector<key_value> t_key_values;

void key_create(cmoth_key &key) { key.id = g_next_key_id.fetch_add(1); }

void key_delete(cmoth_key &key) {
  // The value goes before the id is zeroed, since cmoth_key_set ignores a key whose id is 0. Only
  // the calling thread's entry is erased here.
  cmoth_key_set(key, nullptr);
  key.id = 0;
}

// ---- Mutexes and conditions held by pointer ----

void mutex_create(cmop deal, std::mutex *&slot) {
  void *block = orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(std::mutex)), &deal->ctx,
                                          nullptr);
  // The mutex is built in place in memory from the deal's allocator, so it has to be taken down by
  // mutex_destroy, which runs the destructor and frees the block, and not by delete.
  slot = block ? new (block) std::mutex() : nullptr;
  if (!slot) cm_errdie(deal, 0, nullptr, kMutexCreateFailedMsg, "", "");
}

void mutex_destroy(cmop deal, std::mutex *&slot) {
  // A null pointer is a mutex that was not created, which lets teardown run over a partly built
  // record.
  if (!slot) return;
  slot->~mutex();
  orvexsys_free(slot, 0, &deal->ctx);
  slot = nullptr;
}

void cond_init(cmo_cond &cond) {
  cond.ready = 1;
  cond.cv.emplace();
}

void cond_destroy(cmo_cond &cond) {
  if (!cond.ready) return;
  cond.cv.reset();
  cond.ready = 0;
}

void thlock_init(cmop deal, thlock &lock) {
  if (orvexsys_init_thlock(&lock) != 0) cm_errdie(deal, 0, nullptr, kInitThlockFailedMsg, "", "");
}

// The stored counts from the caller's four.
void derive_counts(cmoth_ctrl *ctrl, const int32_t *counts) {
  // A count of 0 takes the first count, forcing offset included. With {10004, 0, 2, 8}, the first
  // gives 4 and clears not_forced, the second falls back to 10004 and also gives 4, the third
  // stays 2, and the fourth is cut from 8 to 2. The result is 4 slots, 4 parse threads, 2
  // cash-flow threads and 2 pool workers.
  int32_t stored[4] = {};
  for (int32_t i = 0; i < 4; ++i) {
    int32_t n = counts[i] != 0 ? counts[i] : counts[0];
    // An offset count in any of the four places clears the one flag of the whole block; the offset
    // is taken off before the upper limit is applied, so 10001 means one thread, forced.
    if (n >= kForcedCount) {
      n -= kForcedCount;
      ctrl->not_forced = 0;
    }
    n = std::min(n, kMaxThreads);
    // Pool workers may not outnumber cash-flow threads; this works because entry 2 is stored
    // before entry 3 is reached.
    if (i == 3) n = std::min(n, stored[2]);
    stored[i] = n;
    // Entry 0 doubles as the running maximum, so there are enough slots for whichever mode uses
    // the most.
    stored[0] = std::max(stored[0], n);
  }
  ctrl->n_slots = stored[0];
  ctrl->n_parse_threads = stored[1];
  ctrl->n_cf_threads = stored[2];
  ctrl->n_pool_workers = stored[3];
}

void free_slot(cmop deal, cmoth_ctrlp ctrl, cmoth_envp &slot) {
  // Entries without a slot are skipped. For the others the contents go first and the record last,
  // as its pointers are read up to the end.
  if (!slot) return;
  orvexsys_delete_thlock(&slot->slot_lock);
  cm_thread_free_cmoth_env_v_memp(deal, ctrl, slot);
  cm_thread_free_cmoth_env_cmoenvp(deal, slot);
  cmo_mb_free_record(deal, &slot->pool_mbp);
  cmo_mb_free_record(deal, &slot->shifted_pool_mbp);
  cm_thread_free_v_stltsf_pool_mbps(deal, slot);
  cmo_mb_free_record(deal, &slot->util_mbp);
  cmo_release(deal, slot->errp);
  cmo_free_record(deal, slot);
}

// With the mode off no slot is a candidate, so a scan finds nothing. The mode therefore has to be
// set before a caller asks for a slot with waiting, or the caller would sleep with nothing to
// take.
int32_t candidates(const cmoth_ctrl *ctrl) {
  switch (ctrl->mode) {
  case CMOTH_MODE_PARSE: return ctrl->n_parse_threads;
  case CMOTH_MODE_CASHFLOW: return ctrl->n_cf_threads;
  default: return 0;
  }
}

// One scan of the candidate slots; the first one free is taken and owned by the caller. `more`
// tells whether candidates were left behind it, for which another waiting thread may rescan.
cmoth_envp scan_slots(cmoth_ctrlp ctrl, bool *more) {
  const int32_t n = candidates(ctrl);
  for (int32_t i = 0; i < n; ++i) {
    cmoth_envp slot = ctrl->slots[i];
    // The try does not wait and uses owner 0 instead of the caller's id: a thread that holds a
    // lock takes it again by count, so a try under its own id could hand it a slot it already has.
    // The adoption below then records the real owner. With 4 candidates, taking slot 2 sets
    // `more`, taking slot 3 clears it.
    if (cm_thread_get_thlock(&slot->slot_lock, 0, 0) != 1) continue;
    orvexsys_adopt_thlock(&slot->slot_lock, orvexsys_thread_self());
    *more = i + 1 < n;
    return slot;
  }
  return nullptr;
}

} // namespace

void *cmoth_key_get(const cmoth_key &key) {
  if (key.id == 0) return nullptr;
  for (const key_value &kv : t_key_values)
    if (kv.id == key.id) return kv.value;
  return nullptr;
}

void cmoth_key_set(const cmoth_key &key, void *value) {
  if (key.id == 0) return;
  for (auto it = t_key_values.begin(); it != t_key_values.end(); ++it) {
    if (it->id != key.id) continue;
    // Setting null removes the entry, so that a thread working for many deals in turn does not
    // gather dead ones.
    if (value)
      it->value = value;
    else
      t_key_values.erase(it);
    return;
  }
  if (value) t_key_values.push_back({key.id, value});
}

void cm_thread_mutex_lock(cmop deal, std::mutex *mutex) {
  if (!mutex) {
    cm_errdie(deal, 0, nullptr, kMutexLockFailedMsg, "", "");
    return;
  }
  mutex->lock();
}

void cm_thread_mutex_unlock(cmop deal, std::mutex *mutex) {
  if (!mutex) {
    cm_errdie(deal, 0, nullptr, kMutexUnlockFailedMsg, "", "");
    return;
  }
  mutex->unlock();
}

namespace {

// The resource mutexes the calling thread holds through a guard: an operation that runs under a
// guard of its caller takes the same mutex again as a no-op (the mutexes are not recursive).
thread_local std::vector<const std::mutex *> t_held_resources;

bool held_here(const std::mutex *m) {
  return std::find(t_held_resources.begin(), t_held_resources.end(), m) != t_held_resources.end();
}

} // namespace

cmoth_resource_guard::cmoth_resource_guard(cmop deal, int32_t which)
    : deal_(deal), mutex_(nullptr) {
  // Whether to lock is decided once, here. The destructor looks only at mutex_, so a change of
  // mode during the guard's life cannot unbalance lock and unlock.
  if (!cm_thread_threads_active(deal)) return;
  std::mutex *m = deal->thctrl->resource_mutexes[which];
  // A nested guard leaves mutex_ null, so its end does nothing and the mutex stays locked until
  // the outermost guard of this thread ends.
  if (m && held_here(m)) return;
  cm_thread_mutex_lock(deal_, m);
  mutex_ = m;
  t_held_resources.push_back(m);
}

cmoth_resource_guard::~cmoth_resource_guard() {
  if (!mutex_) return;
  t_held_resources.erase(std::find(t_held_resources.begin(), t_held_resources.end(), mutex_));
  mutex_->unlock();
}

void cm_thread_qa_cmoth_n_loancf_pends(cmop deal) {
  int32_t sum = 0;
  for (int32_t n : kLoancfPendGroups) sum += n;
  if (sum == CMOTH_N_LOANCF_PENDS) return;
  char msg[96];
  std::snprintf(msg, sizeof msg, kLoancfPendsFmt, sum);
  cm_errdie(deal, 0, nullptr, msg, "", "");
}

void cm_thread_init_cmoth_ctrlp(cmop deal, const int32_t *counts) {
  cm_thread_qa_cmoth_n_loancf_pends(deal);
  cmoth_ctrlp ctrl = cmo_alloc_record<cmoth_ctrl>(deal);
  // The pointer is stored before the rest is built because cm_init_cmop_with_thread, called
  // further down, returns at once for a deal without a control block.
  deal->thctrl = ctrl;
  ctrl->not_forced = 1;
  derive_counts(ctrl, counts);
  mutex_create(deal, ctrl->child_cf_pending_mutex);
  mutex_create(deal, ctrl->parent_pool_mutex);
  mutex_create(deal, ctrl->thread_list_mutex);
  thlock_init(deal, ctrl->locks[CMOTH_LOCK_GLOBAL]);
  // At least one entry is allocated, so the array is not requested with length zero when the
  // counts give no slots.
  ctrl->slots = cmo_alloc_vector<cmoth_envp>(deal, std::max(ctrl->n_slots, 1));
  mutex_create(deal, ctrl->slot_mutex);
  cond_init(ctrl->slot_freed);
  mutex_create(deal, ctrl->traverse_mutex);
  cond_init(ctrl->traverse_cond);
  mutex_create(deal, ctrl->refill.mutex);
  cond_init(ctrl->refill.cond);
  for (int32_t i = 0; i < ctrl->n_slots; ++i) {
    ctrl->slots[i] = cmo_alloc_record<cmoth_env>(deal);
    thlock_init(deal, ctrl->slots[i]->slot_lock);
  }
  key_create(ctrl->deal_key);
  key_create(ctrl->slot_key);
  thlock_init(deal, ctrl->locks[CMOTH_LOCK_CHILD_PARSE]);
  thlock_init(deal, ctrl->locks[CMOTH_LOCK_CHILD_LINK]);
  for (std::mutex *&m : ctrl->resource_mutexes) mutex_create(deal, m);
  cm_init_cmop_with_thread(deal);
  // The hooks are installed last, so the allocations above do not go through a block that is still
  // being built; teardown removes them before it releases anything.
  ctrl->hooks = {&cmo_orvexsys_thalloc, deal};
  deal->ctx.hooks = &ctrl->hooks;
}

// A refill thread still running (a threaded parse that never reached its end) is stopped first.
// The hooks go next, so that every release below, and every later one of the deal, is a plain
// heap release.
void cm_thread_free_cmoth_ctrlp(cmop deal) {
  cmoth_ctrlp ctrl = deal->thctrl;
  if (!ctrl) return;
  // Without the refill mutex the build did not get as far as the refill state, so there is no
  // refill thread to stop.
  if (ctrl->refill.mutex) cm_thread_stop_refill_thread(deal, ctrl);
  ctrl->hooks = {nullptr, nullptr};
  deal->ctx.hooks = nullptr;
  mutex_destroy(deal, ctrl->child_cf_pending_mutex);
  mutex_destroy(deal, ctrl->parent_pool_mutex);
  mutex_destroy(deal, ctrl->thread_list_mutex);
  orvexsys_delete_thlock(&ctrl->locks[CMOTH_LOCK_GLOBAL]);
  mutex_destroy(deal, ctrl->slot_mutex);
  cond_destroy(ctrl->slot_freed);
  mutex_destroy(deal, ctrl->traverse_mutex);
  cond_destroy(ctrl->traverse_cond);
  key_delete(ctrl->deal_key);
  key_delete(ctrl->slot_key);
  if (ctrl->slots)
    for (int32_t i = 0; i < ctrl->n_slots; ++i) free_slot(deal, ctrl, ctrl->slots[i]);
  // Each size class has its own table length, which the release of both its lists has to be given.
  for (int32_t cls = 0; cls < CMOTH_N_MEM_CLASSES; ++cls) {
    const int32_t n = cmoth_mem_table_size_list[cls];
    cm_thread_free_mem_table_list(deal, &ctrl->refill.recycled[cls], n);
    cm_thread_free_mem_table_list(deal, &ctrl->refill.spares[cls], n);
  }
  mutex_destroy(deal, ctrl->refill.mutex);
  cond_destroy(ctrl->refill.cond);
  orvexsys_delete_thlock(&ctrl->locks[CMOTH_LOCK_CHILD_PARSE]);
  orvexsys_delete_thlock(&ctrl->locks[CMOTH_LOCK_CHILD_LINK]);
  for (std::mutex *&m : ctrl->resource_mutexes) mutex_destroy(deal, m);
  cmo_release(deal, ctrl->slots);
  // The record goes last, since every step above still reads through it.
  cmo_free_record(deal, deal->thctrl);
}

void cm_init_cmop_with_thread(cmop deal) {
  if (!deal->thctrl) return;
  cmo_thread_fields &th = deal->th;
  thlock_init(deal, th.deal_lock);
  thlock_init(deal, th.child_link_lock);
  mutex_create(deal, th.child_run_mutex);
  cond_init(th.child_run_cond);
  mutex_create(deal, th.reparse_mutex);
  cond_init(th.reparse_cond);
  mutex_create(deal, th.pool_queue_mutex);
  mutex_create(deal, th.pool_loop_mutex);
  cond_init(th.pool_loop_cond);
  // Set only after every object above exists, so a creation that fails part way leaves it unset.
  th.created = 1;
}

void cm_free_cmop_with_thread(cmop deal) {
  // The objects are found only while the deal still has its control block pointer. For a top deal
  // this has to run before cm_thread_free_cmoth_ctrlp, which clears the pointer and does not free
  // them itself.
  if (!deal->thctrl) return;
  cmo_thread_fields &th = deal->th;
  orvexsys_delete_thlock(&th.deal_lock);
  orvexsys_delete_thlock(&th.child_link_lock);
  mutex_destroy(deal, th.child_run_mutex);
  cond_destroy(th.child_run_cond);
  mutex_destroy(deal, th.reparse_mutex);
  cond_destroy(th.reparse_cond);
  mutex_destroy(deal, th.pool_queue_mutex);
  mutex_destroy(deal, th.pool_loop_mutex);
  cond_destroy(th.pool_loop_cond);
  cm_thread_free_cfassum_holder(deal);
  // The loop runs over the allocated count, not the count in use, so that records kept for reuse
  // are freed too.
  if (th.loancf_pends)
    for (int32_t i = 0; i < th.n_loancf_pends_alloc; ++i) cmo_release(deal, th.loancf_pends[i]);
  cmo_release(deal, th.loancf_pends);
  th.n_loancf_pends = th.n_loancf_pends_alloc = 0;
  th.created = 0;
}

// The slot mutex is held from the failed scan to the wait, so that a slot given back in between
// (its signal is sent under the same mutex) is not missed.
cmoth_envp cmo_thread_get_envp(cmop deal, cmoth_ctrlp ctrl, int wait) {
  bool more = false;
  cmoth_envp slot = scan_slots(ctrl, &more);
  // One signal wakes one waiter, so a thread that leaves candidates behind passes the signal on.
  // The next waiter rescans and, if it finds nothing, goes back to sleep.
  if (slot && more) {
    cm_thread_mutex_lock(deal, ctrl->slot_mutex);
    ctrl->slot_freed.cv->notify_one();
    cm_thread_mutex_unlock(deal, ctrl->slot_mutex);
  }
  if (!slot && wait) {
    std::unique_lock<std::mutex> lock(*ctrl->slot_mutex);
    while (!(slot = scan_slots(ctrl, &more))) ctrl->slot_freed.cv->wait(lock);
    if (more) ctrl->slot_freed.cv->notify_one();
  }
  // The slot lock is held by now, so the set-up runs without another thread using the slot. A slot
  // last used in the same mode is taken as it is.
  if (slot && slot->mode != ctrl->mode) cm_thread_init_cmoth_envp(deal, ctrl, slot);
  return slot;
}

void cm_thread_give_back_envp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot) {
  // The lock is released before the signal, so that the woken thread finds the slot free. The slot
  // must no longer be bound to a thread here; the callers in this file disconnect it first.
  cm_thread_release_thlock(&slot->slot_lock);
  cm_thread_mutex_lock(deal, ctrl->slot_mutex);
  ctrl->slot_freed.cv->notify_one();
  cm_thread_mutex_unlock(deal, ctrl->slot_mutex);
}

void cm_thread_init_cmoth_envp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot) {
  // Each part is made only when absent, so a slot that moves from a parse to a cash-flow run keeps
  // its objects. The error settings are copied from the deal's record at this moment only; later
  // changes there are not carried over here.
  if (!slot->errp) {
    slot->errp = cmo_alloc_record<cmoerr>(deal);
    slot->errp->errchk_level = deal->errp->errchk_level;
    slot->errp->hide_errmsgs = deal->errp->hide_errmsgs;
  }
  if (!slot->envp) cm_thread_alloc_cmoth_env_cmoenvp(deal, ctrl, slot);
  if (!slot->pool_mbp) slot->pool_mbp = cmomb_alloc_realloc(deal, deal->pool_mbp, CMO_MB_POOL, 1);
  if (!slot->util_mbp) slot->util_mbp = cmomb_alloc_realloc(deal, deal->util_mbp, CMO_MB_UTIL, 1);
  // The size-class memory is needed by a threaded parse alone, so a cash-flow run does not set it
  // up.
  if (ctrl->mode == CMOTH_MODE_PARSE) cm_thread_alloc_cmoth_env_v_memp(deal, ctrl, slot);
  // Recorded last: if a step above raises an error, the old mode remains and the next taker runs
  // the set-up again.
  slot->mode = ctrl->mode;
}

void cm_thread_alloc_cmoth_env_cmoenvp(cmop deal, cmoth_ctrlp, cmoth_envp slot) {
  slot->envp = cmo_alloc_cmoenvp(deal, nullptr, 1);
}

// The copy first gives up what it shares with the shared environment, so that its own teardown
// releases only what it owns.
void cm_thread_free_cmoth_env_cmoenvp(cmop deal, cmoth_envp slot) {
  if (!slot->envp) return;
  cm_thread_update_cmoth_env_cmoenv(deal, slot->envp, nullptr, CMOTH_PART_ALL, 0);
  cmo_free_cmoenvp(deal, slot->envp);
  slot->envp = nullptr;
}

void cm_thread_free_v_stltsf_pool_mbps(cmop deal, cmoth_envp slot) {
  // A null slot stands for the one bound to the calling thread; with no control block or no bound
  // slot there is nothing to free.
  if (!slot) {
    if (!deal->thctrl) return;
    slot = cm_thread_bound_slot(deal);
    if (!slot) return;
  }
  if (!slot->stltsf_pool_mbps) return;
  for (int32_t i = 0; i < kStltsfBlocks; ++i) cmo_mb_free_record(deal, &slot->stltsf_pool_mbps[i]);
  cmo_release(deal, slot->stltsf_pool_mbps);
}

void cm_thread_add_threadt(cmop deal, std::thread thread) {
  cmoth_ctrlp ctrl = deal->thctrl;
  if (!ctrl) return;
  // The record is allocated before the mutex is taken, so an allocation error cannot leave the
  // list locked.
  auto *rec = cmo_alloc_record<cmoth_thread_rec>(deal);
  rec->thread = std::move(thread);
  cm_thread_mutex_lock(deal, ctrl->thread_list_mutex);
  rec->next = ctrl->threads;
  ctrl->threads = rec;
  cm_thread_mutex_unlock(deal, ctrl->thread_list_mutex);
}

void cm_thread_wait_delete_all_threads(cmop deal) {
  cmoth_ctrlp ctrl = deal->thctrl;
  if (!ctrl || !ctrl->threads) return;
  bool gave_up = false;
  cm_thread_mutex_lock(deal, ctrl->thread_list_mutex);
  while (cmoth_thread_rec *rec = ctrl->threads) {
    ctrl->threads = rec->next;
    // The list is unlocked during the join because a running thread may itself add threads through
    // cm_thread_add_threadt, which takes this mutex. The loop rereads the head each time and so
    // also joins threads added meanwhile.
    cm_thread_mutex_unlock(deal, ctrl->thread_list_mutex);
    // The caller's slot is given back before the join: the thread being joined may be waiting for
    // a slot, and holding this one could make both wait for ever.
    if (cmoth_envp slot = deal->th.bound_slot) {
      cm_thread_disconnect_cmoth_envp(deal, slot);
      cm_thread_give_back_envp(deal, ctrl, slot);
      gave_up = true;
    }
    if (rec->thread.joinable()) rec->thread.join();
    cmo_free_record(deal, rec);
    cm_thread_mutex_lock(deal, ctrl->thread_list_mutex);
  }
  cm_thread_mutex_unlock(deal, ctrl->thread_list_mutex);
  // Taking a slot again waits until one is free and needs a mode that has candidates, so callers
  // must not switch the mode off before this returns.
  if (gave_up) cm_thread_connect_cmoth_envp(deal, cmo_thread_get_envp(deal, ctrl, 1), 1);
}

void cm_thread_raise_errdie(cmop deal) {
  if (deal->thctrl) deal->thctrl->error_raised = 1;
}

int cm_thread_get_cmoth_ctrl_errmsg(cmop deal, int) {
  cmoth_ctrlp ctrl = deal->thctrl;
  if (!ctrl) return 2;
  // The decision is kept in a local so that the release matches the take even if the mode changes
  // in between.
  const bool locked = ctrl->mode != CMOTH_MODE_OFF;
  thlock *global = &ctrl->locks[CMOTH_LOCK_GLOBAL];
  if (locked) cm_thread_get_thlock(global, 1, orvexsys_thread_self());
  // Kind 0 means no error was recorded; the calling thread's message is then left as it was.
  if (ctrl->errmsg_kind != 0) cm_msgbuf_set(cm_thread_get_cmoerrp(deal), ctrl->errmsg);
  const int kind = ctrl->errmsg_kind;
  if (locked) cm_thread_release_thlock(global);
  return kind;
}

int cmo_thread_ocmo_deal_init(cmop deal, int) {
  cmoth_ctrlp ctrl = deal->thctrl;
  if (!ctrl || ctrl->n_parse_threads < 1) return 0;
  // A single parse thread is no gain, so the run stays unthreaded unless it was forced: a count of
  // 1 returns 0 here, while 10001 goes on with one slot.
  if (ctrl->n_parse_threads == 1 && ctrl->not_forced) return 0;
  // The mode comes first because it decides which slots are candidates; the waiting request for a
  // slot below would find none with the mode off.
  ctrl->mode = CMOTH_MODE_PARSE;
  // A refill thread that cannot be started leaves the deal as if the run had not begun.
  cm_with_error_frame(
      deal, [&] { cm_thread_start_refill_thread(deal, ctrl); },
      [&] { ctrl->mode = CMOTH_MODE_OFF; });
  cmoth_envp slot = cmo_thread_get_envp(deal, ctrl, 1);
  deal->th.owner = orvexsys_thread_self();
  cm_thread_get_thlock(&deal->th.deal_lock, 1, deal->th.owner);
  cm_thread_connect_cmoth_envp(deal, slot, 0);
  deal->th.threaded_run = 1;
  return 1;
}

void cmo_thread_ocmo_deal_fini(cmop deal, int) {
  cmoth_ctrlp ctrl = deal->thctrl;
  if (!ctrl) return;
  // The threads are joined in whatever mode the block is, and before the mode is switched off,
  // since the wait may take a slot again for this thread. That slot is the one given back below.
  cm_thread_wait_delete_all_threads(deal);
  if (ctrl->mode != CMOTH_MODE_PARSE) return;
  // The refill thread is stopped only after the started threads have been joined, so it is there
  // for as long as they run.
  cm_thread_stop_refill_thread(deal, ctrl);
  cmoth_envp slot = deal->th.bound_slot;
  cm_thread_disconnect_cmoth_envp(deal, slot);
  if (slot) cm_thread_give_back_envp(deal, ctrl, slot);
  // Pairs with the take in cmo_thread_ocmo_deal_init, so the run has to end on the thread that
  // began it.
  cm_thread_release_thlock(&deal->th.deal_lock);
  deal->th.threaded_run = 0;
  ctrl->mode = CMOTH_MODE_OFF;
}
