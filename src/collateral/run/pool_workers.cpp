// The pools of a deal on pool workers (see collateral/run/pool_workers.h).
#include "collateral/run/pool_workers.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "collateral/groups/pool_drivers.h"
#include "collateral/groups/pool_post_record.h"
#include "collateral/groups/pool_terms.h"
#include "collateral/run/collat_definevars.h"
#include "collateral/run/deal_run.h"
#include "collateral/run/run_losses.h"
#include "collateral/run/run_speeds.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/user_callback.h"
#include "deal/items/pools.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"
#include "parser/derivation/collat_terms.h"
#include "util/c_boundary.h"

const char CMO_MSG_POOLS_THREAD_CREATE[] =
    "Unable to create thread for RUN_POOLS_CF. Maybe not enough memory to run.";

namespace {

std::atomic<cmo_pools_thread_starter> g_starter{nullptr};
std::atomic<cmo_post_record_filter> g_record_filter{nullptr};

bool recorded(cmop owner, pool *pip, int32_t n) {
  const cmo_post_record_filter f = g_record_filter.load();
  return cm_post_recordable(owner, pip, n) && (!f || f(pip));
}

std::thread start_thread(void (*body)(cmo_poolscf *), cmo_poolscf *record) {
  if (cmo_pools_thread_starter s = g_starter.load()) return s(body, record);
  return std::thread(body, record);
}

bool child_backed(const pool *p) { return p->pi_cmop != nullptr; }

constexpr int32_t kProgressEvery = 32;  // a full-run worker wakes the driver every 32 pools
constexpr int32_t kPoolProgressCode = 1; // the report code of pool progress
constexpr uint8_t kClassPvRun = 2;       // the inner run of present-value classes

// Records handed over and not applied yet before a worker that hands one more over waits, and
// the count that lets the waiting workers go on: a pool that takes long keeps the memory of the
// postings behind it bounded.
constexpr int32_t kHeldLimit = 32;
constexpr int32_t kHeldResume = kHeldLimit / 2;

// The pool a worker is projecting, whether it took its posting turn and whether it handed its
// recorded posting over: the posting hook runs inside the pool run, on the worker's thread.
struct worker_turn {
  cmo_pool_order *order = nullptr;
  int32_t ordinal = 0;
  bool taken = false;
  bool handed = false;
};
thread_local worker_turn t_turn;

// Waits for the pool's turn; false when a worker failed and nothing more is posted.
bool take_turn(worker_turn &t) {
  cmo_pool_order &o = *t.order;
  if (t.taken) return !o.aborted;
  std::unique_lock<std::mutex> lock(o.mutex);
  if (o.next != t.ordinal && !o.aborted) {
    std::condition_variable mine;
    o.waiting.emplace_back(t.ordinal, &mine);
    mine.wait(lock, [&] { return o.next == t.ordinal || o.aborted; });
    o.waiting.erase(std::find(o.waiting.begin(), o.waiting.end(), std::pair{t.ordinal, &mine}));
  }
  t.taken = true;
  return !o.aborted;
}

// Moves group i's cursor over the records handed over after it, applying their changes to the
// group outside the mutex; false when there was nothing to move over. The mutex is held on
// entry and return.
bool move_group(cmo_pool_order &o, std::unique_lock<std::mutex> &lock, size_t i) {
  const auto size = static_cast<int32_t>(o.handed.size());
  const int32_t from = o.group_next[i];
  int32_t to = from;
  while (!o.aborted && to < size && o.handed[to].record) ++to;
  if (to == from) return false;
  o.group_busy[i] = 1;
  lock.unlock();
  group *g = o.groups[i];
  for (int32_t k = from; k < to; ++k) {
    const cmo_pool_handed &h = o.handed[k];
    cm_pool_to_coll_apply_group(o.deal, h.n, h.pip, *h.record, g);
  }
  lock.lock();
  o.group_next[i] = to;
  o.group_busy[i] = 0;
  return true;
}

// The changes of a record to a group outside the deal's list (none is expected), made once
// every listed group has passed the record, before any later pool's.
void apply_unlisted(cmo_pool_order &o, const cmo_pool_handed &h) {
  h.record->each_group([&](group *g) {
    if (std::find(o.groups.begin(), o.groups.end(), g) == o.groups.end())
      cm_pool_to_coll_apply_group(o.deal, h.n, h.pip, *h.record, g);
  });
}

// The pools every group has passed are done: their records are kept for reuse and the pool
// maximum rises as on one thread; the waiter whose turn comes and the waiters that may go on
// (those whose records are done, or every one once half of the records are) are woken under
// the mutex, so that their conditions still exist.
void pass_done(cmo_pool_order &o) {
  int32_t low = static_cast<int32_t>(o.handed.size());
  for (int32_t c : o.group_next) low = std::min(low, c);
  const int32_t before = o.next;
  for (; o.next < low; ++o.next) {
    cmo_pool_handed &h = o.handed[o.next];
    if (!h.record) continue;
    apply_unlisted(o, h);
    if (h.n > o.pool_max) o.pool_max = h.n;
    h.record->clear();
    o.spare.push_back(std::move(h.record));
    --o.held;
  }
  if (o.next == before) return;
  for (const auto &[ordinal, cv] : o.waiting)
    if (ordinal == o.next) cv->notify_one();
  for (const auto &[ordinal, cv] : o.room_waiting)
    if (o.held <= kHeldResume || ordinal < o.next) cv->notify_one();
}

// Moves every group's cursor that no other thread is moving over the records handed over,
// until none can move; the groups are applied by as many threads at once as call this. The
// mutex is held on entry and return.
void advance(cmo_pool_order &o, std::unique_lock<std::mutex> &lock) {
  for (bool moved = true; moved;) {
    moved = false;
    for (size_t i = 0; i < o.groups.size(); ++i)
      if (!o.group_busy[i] && move_group(o, lock, i)) moved = true;
    pass_done(o);
  }
}

// The pool is done without a record handed over, posted at its turn or posting nothing: the
// pool maximum rises as on one thread, every group's cursor passes it and the records after it
// are applied.
void pass_turn(worker_turn &t, const pool *pip, int32_t n) {
  cmo_pool_order &o = *t.order;
  const bool go_on = take_turn(t);
  std::unique_lock<std::mutex> lock(o.mutex);
  if (go_on && n > o.pool_max && !cm_is_pseudo_pool(pip)) o.pool_max = n;
  if (o.next == t.ordinal) {
    for (int32_t &c : o.group_next) c = t.ordinal + 1;
    o.next = t.ordinal + 1;
    for (const auto &[ordinal, cv] : o.waiting)
      if (ordinal == o.next) cv->notify_one();
  }
  advance(o, lock);
}

std::unique_ptr<cmo_post_record> spare_record(cmo_pool_order &o) {
  std::lock_guard<std::mutex> lock(o.mutex);
  if (o.spare.empty()) return std::make_unique<cmo_post_record>();
  std::unique_ptr<cmo_post_record> r = std::move(o.spare.back());
  o.spare.pop_back();
  return r;
}

// Hands the pool's recorded posting over and moves the groups' cursors that are free, its own
// record's groups among them when the pools before have been applied; then the worker goes on
// to its next pool, except while more than kHeldLimit records wait: then it first waits until
// half of them or its own are done.
void hand_over(worker_turn &t, std::unique_ptr<cmo_post_record> record, pool *pip, int32_t n) {
  cmo_pool_order &o = *t.order;
  std::unique_lock<std::mutex> lock(o.mutex);
  t.handed = true;
  if (o.aborted) return;
  o.handed[t.ordinal] = {std::move(record), pip, n};
  ++o.held;
  advance(o, lock);
  if (o.held <= kHeldLimit || o.next > t.ordinal) return;
  // The wait also ends once the record is done: the worker's next pools may be the ones the
  // others wait for.
  std::condition_variable mine;
  o.room_waiting.emplace_back(t.ordinal, &mine);
  mine.wait(lock, [&] { return o.held <= kHeldResume || o.next > t.ordinal || o.aborted; });
  o.room_waiting.erase(
      std::find(o.room_waiting.begin(), o.room_waiting.end(), std::pair{t.ordinal, &mine}));
}

void abort_order(cmo_pool_order *order) {
  std::lock_guard<std::mutex> lock(order->mutex);
  order->aborted = true;
  for (const auto &waiter : order->waiting) waiter.second->notify_one();
  for (const auto &waiter : order->room_waiting) waiter.second->notify_one();
}

// Hands the pool's define-variable shares over; unless another thread is adding, this one adds
// every record from the first one not added yet while the next is there, outside the mutex. The
// adding thread looks for the next record and clears its mark under the mutex that records are
// handed over under, so no record is left behind.
void hand_definevars(cmo_pool_order &o, int32_t ordinal, std::unique_ptr<cmo_pool_definevars> part) {
  std::unique_lock<std::mutex> lock(o.dv_mutex);
  if (ordinal >= static_cast<int32_t>(o.dv_handed.size())) return;
  o.dv_handed[ordinal] = std::move(part);
  if (o.dv_adding) return;
  o.dv_adding = true;
  while (!o.aborted && o.dv_next < static_cast<int32_t>(o.dv_handed.size()) &&
         o.dv_handed[o.dv_next]) {
    const std::unique_ptr<cmo_pool_definevars> next = std::move(o.dv_handed[o.dv_next]);
    lock.unlock();
    try {
      cm_add_pool_definevars(o.deal, *next);
    } catch (...) {
      lock.lock();
      o.dv_adding = false;
      throw;
    }
    lock.lock();
    ++o.dv_next;
  }
  o.dv_adding = false;
}

// The define-variable shares of the pool the copy has just run.
void hand_pool_definevars(cmop copy, const std::vector<cmo_definevar_pair> &pairs,
                          cmo_pool_order &o, int32_t ordinal) {
  auto part = std::make_unique<cmo_pool_definevars>();
  cm_take_pool_definevars(o.deal, copy, pairs, *part);
  hand_definevars(o, ordinal, std::move(part));
}

// One pool of the worker's loop; an error stops the posting of every worker.
int32_t run_pool(cmop copy, cmo_pool_speed_fcn fcn, pool *pip, int32_t ordinal, mb *block,
                 int32_t largest, const std::vector<cmo_definevar_pair> &pairs) {
  cmo_pool_order *order = copy->th.worker_parent->pw.order;
  t_turn = worker_turn{order, ordinal, false, false};
  int32_t n = 0;
  try {
    n = cmo_collat_cf_1pool(copy, fcn, ordinal, pip, block, 1, largest);
    if (!pairs.empty()) hand_pool_definevars(copy, pairs, *order, ordinal);
  } catch (...) {
    abort_order(order);
    t_turn = worker_turn{};
    throw;
  }
  if (!t_turn.handed) pass_turn(t_turn, pip, n);
  t_turn = worker_turn{};
  return n;
}

// The caller's per-period information callback, called for a pool-progress report: (handle,
// next pool still queued, 1, pools taken so far, top deal, present-value flag, 0, 0, 0, 0).
using pool_progress_fcn = int (*)(OCMO *, void *, int32_t, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t, int32_t);

pool_progress_fcn progress_fcn(cmop deal) {
  const OCMO *h = cm_thread_get_matriarch_cmop(deal)->ocmop;
  return h ? reinterpret_cast<pool_progress_fcn>(h->ocmo_info_1period_fcn) : nullptr;
}

// Wakes the driver for a progress report.
void wake_driver(cmop owner) {
  std::lock_guard<std::mutex> lock(*owner->th.pool_loop_mutex);
  owner->th.pool_loop_cond.cv->notify_all();
}

// ---- The driver's hand-out and wait ----

struct worker_run {
  cmop deal;
  cmoth_ctrl *ctrl;
  cmo_pool_speed_fcn fcn;
  cmoth_envp slot = nullptr; // the slot the calling thread holds, or NULL
};

bool queue_empty(cmop deal) {
  std::lock_guard<std::mutex> lock(*deal->th.pool_queue_mutex);
  return deal->pw.queue_cursor == nullptr;
}

// A slot taken for the first time in a mode is set up from the deal's own blocks; that set-up
// must not run while workers post from those blocks, so every free slot is set up before the
// first worker starts.
void set_up_free_slots(worker_run &r) {
  std::vector<cmoth_envp> taken;
  while (cmoth_envp slot = cmo_thread_get_envp(r.deal, r.ctrl, 0)) taken.push_back(slot);
  for (cmoth_envp slot : taken) cm_thread_give_back_envp(r.deal, r.ctrl, slot);
}

// The records' states change under the deal's pool-loop mutex once workers run.
cmo_poolscf *idle_record(cmop deal) {
  std::lock_guard<std::mutex> lock(*deal->th.pool_loop_mutex);
  return cm_thread_get_poolscfp(deal, CMO_POOLSCF_IDLE);
}

// Every idle copy gets a worker while pools remain.
void hand_out(worker_run &r) {
  cmop deal = r.deal;
  set_up_free_slots(r);
  for (cmo_poolscf *p = deal->pw.copies; p; p = p->next) p->state = CMO_POOLSCF_IDLE;
  {
    std::lock_guard<std::mutex> lock(*deal->th.pool_queue_mutex);
    deal->pw.queue_cursor = deal->run.pools;
    deal->pw.pools_taken = 0;
  }
  while (!queue_empty(deal)) {
    cmo_poolscf *rec = idle_record(deal);
    if (!rec) break;
    if (!r.slot) r.slot = cmo_thread_get_envp(deal, r.ctrl, 1);
    if (queue_empty(deal)) break;
    cmop copy = rec->copy;
    std::lock_guard<std::mutex> lock(*copy->th.pool_loop_mutex);
    rec->speed_fcn = reinterpret_cast<void *>(r.fcn);
    rec->step_period = 0;
    rec->result = 0;
    cm_thread_get_thlock(&copy->th.deal_lock, 1, orvexsys_thread_self());
    {
      std::lock_guard<std::mutex> loop(*deal->th.pool_loop_mutex);
      rec->state = CMO_POOLSCF_RUNNING;
    }
    cmoth_envp slot = r.slot;
    r.slot = nullptr;
    cm_thread_create_pools_cfrun(copy, rec, slot);
  }
  if (r.slot) cm_thread_give_back_envp(deal, r.ctrl, r.slot);
  r.slot = nullptr;
}

bool any_running(cmop deal) {
  for (cmo_poolscf *p = deal->pw.copies; p; p = p->next)
    if (p->state == CMO_POOLSCF_RUNNING) return true;
  return false;
}

// A pool-progress report after a wake-up of a full run; the deal's pool-loop mutex is held.
// Nothing inside a present-value-class run or once every pool is handed out. Returns the
// message of a stop the callback asked for (error state 99), which the error record then no
// longer shows; nothing otherwise.
std::optional<std::string> progress_report(cmop deal) {
  const pool_progress_fcn fcn = progress_fcn(deal);
  if (!fcn || deal->run.class_pv_mode == kClassPvRun) return {};
  pool *cursor = nullptr;
  int32_t taken = 0;
  {
    std::lock_guard<std::mutex> lock(*deal->th.pool_queue_mutex);
    cursor = deal->pw.queue_cursor;
    taken = deal->pw.pools_taken;
  }
  if (!cursor) return {};
  {
    cm_user_callback_scope scope(deal);
    // No field holds the alternate-collateral prepayment-penalty switch: its flag stays 0.
    fcn(deal->ocmop, cursor, kPoolProgressCode, taken, deal->parent ? 0 : 1, 0, 0, 0, 0, 0);
  }
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  std::optional<std::string> stop;
  if (e->error_set == CMO_ERROR_USER_RAISED) stop = e->errinfo.errmsg ? e->errinfo.errmsg : "";
  e->error_set = CMO_ERROR_NONE;
  return stop;
}

// Until every handed-out copy has finished, with a progress report after each wake-up
// of a full run; then the threads are joined. A stop asked in a report raises the error-raised
// flag outside the mutex, so that no worker takes another pool, and the wait goes on without
// reports until the handed-out workers have ended; the stop's message is returned.
std::optional<std::string> wait_for_workers(cmop deal, bool reports) {
  std::optional<std::string> stop;
  {
    std::unique_lock<std::mutex> lock(*deal->th.pool_loop_mutex);
    while (any_running(deal)) {
      deal->th.pool_loop_cond.cv->wait(lock);
      if (!reports || stop || !any_running(deal)) continue;
      stop = progress_report(deal);
      if (!stop) continue;
      lock.unlock();
      cm_thread_raise_errdie(deal);
      lock.lock();
    }
  }
  cm_thread_wait_delete_all_threads(deal);
  return stop;
}

// The caller's thread has a slot bound again; the finished copies are
// collected (their pools were posted into the deal as they ran).
void finish(worker_run &r) {
  cmoth_envp slot = cmo_thread_get_envp(r.deal, r.ctrl, 1);
  cm_thread_connect_cmoth_envp(r.deal, slot, 1);
  while (cmo_poolscf *rec = cm_thread_get_poolscfp(r.deal, CMO_POOLSCF_FINISHED))
    rec->state = CMO_POOLSCF_COLLECTED;
}

// A copy whose period capacity is below the deal's grows its vectors to it. Every copy's
// define-variables start the run reset, as the deal's do: its COLLAT cells, which each pool's
// shares are taken from, and its loans' LOANVAL rows of the run before.
void size_copies(cmop deal) {
  for (cmo_poolscf *p = deal->pw.copies; p; p = p->next) {
    if (p->copy->vect_len < deal->vect_len) {
      p->copy->vect_len = deal->vect_len;
      cm_alloc_collat_vects(p->copy);
    }
    cm_init_definevar(p->copy);
  }
}

int32_t pool_count(cmop deal) {
  int32_t n = 0;
  for (const pool *p = deal->run.pools; p; p = p->pi_next) ++n;
  return n;
}

bool refused(cmop deal, int32_t step_period) {
  if (step_period > 0)
    return !cm_not_supported(deal, "Payment-by-payment pool workers", "cm_thread_pmt2pmt_cf_loop");
  for (const pool *p = deal->run.pools; p; p = p->pi_next)
    if (child_backed(p))
      return !cm_not_supported(deal, "Child-deal runs of pool workers",
                               "cm_thread_spawn_all_child_cf_runs");
  return false;
}

// ---- The worker thread ----

// The run's speeds and its default and loss assumptions reach the copy and the thread's pool
// block, from the assumptions the calling thread runs with (those of the run on the deal).
void take_run_speeds(cmop copy) {
  if (const cfassum *a = cm_active_cfassump(copy->th.worker_parent)) {
    cmo_ispeeds(copy, a->cfa_speed_type, a->cfa_n_speeds, a->cfa_vspeeds);
    cmo_iloss_assumptions(copy, *a);
  }
}

// Runs `body` on the worker's thread inside an error frame of the record `e`; false when it
// failed, the error recorded on the control block as the run's first worker error (an exception
// that is no error jump counts as "out of memory").
template <class Body> bool run_guarded(cmop copy, cmoerrp e, Body &&body) {
  int value = 0;
  try {
    value = cm_run_in_frame(e, std::forward<Body>(body));
  } catch (...) {
    cm_set_error(copy, ocmo_current_exception_text("out of memory"));
    cm_thread_set_cmoth_ctrl_errmsg(copy, CMO_JUMP_RUNTIME);
    value = CMO_JUMP_RUNTIME;
  }
  return value == 0;
}

// Binds the slot handed over, inside a frame of the worker's own: the binding puts the copy's
// saved jump target into the slot's record, so the frame is saved there first, and an error
// raised while the environment copy is brought up to date lands in it.
bool bind_slot(cmop copy, cmoth_envp slot) {
  cmoerrp e = slot->errp;
  if (!e) {
    cm_thread_connect_cmoth_envp(copy, slot, 0);
    return true;
  }
  const bool bound = run_guarded(copy, e, [&] {
    copy->th.saved_jmpbuf = e->jmpbuf;
    copy->th.saved_call_depth = e->call_depth;
    cm_thread_connect_cmoth_envp(copy, slot, 0);
  });
  copy->th.saved_jmpbuf = e->jmpbuf;
  copy->th.saved_call_depth = e->call_depth;
  return bound;
}

// The worker's run in its copy, inside an error frame of the slot's error record; false when it
// failed (the error is recorded on the control block).
bool run_in_copy(cmo_poolscf *rec) {
  cmop copy = rec->copy;
  const auto fcn = reinterpret_cast<cmo_pool_speed_fcn>(rec->speed_fcn);
  return run_guarded(copy, cm_thread_get_cmoerrp(copy), [&] {
    take_run_speeds(copy);
    rec->result = cmo_collat_cf(copy, fcn, 1);
  });
}

// The end sequence: slot and locks given back, the record finished and the driver woken.
void end_worker(cmo_poolscf *rec, cmoth_envp slot) {
  cmop copy = rec->copy;
  cmop owner = copy->th.worker_parent;
  cm_thread_disconnect_cmoth_envp(copy, nullptr);
  cm_thread_release_thlock(&copy->th.deal_lock);
  cm_thread_give_back_envp(copy, copy->thctrl, slot);
  {
    std::lock_guard<std::mutex> lock(*owner->th.pool_loop_mutex);
    rec->state = CMO_POOLSCF_FINISHED;
  }
  owner->th.pool_loop_cond.cv->notify_all();
}

} // namespace

void cm_thread_set_pools_thread_starter(cmo_pools_thread_starter starter) { g_starter = starter; }
void cm_thread_set_post_record_filter(cmo_post_record_filter filter) { g_record_filter = filter; }

// A refusal that an error trap takes leaves the pools to the caller's thread, which gives the
// same results.
// A bond-data deal prices its bonds in the one bond calculator record of the deal, which holds
// the last pool's bond after the run; its pools run on the caller's thread in list order, so
// that the record the statistics price through is the same with or without workers.
bool cm_thread_pool_workers_used(cmop deal, int32_t aggregate) {
  const cmoth_ctrl *c = deal->thctrl;
  return aggregate && c && c->mode == CMOTH_MODE_CASHFLOW && cm_thread_bound_slot(deal) &&
         deal->pw.copies && deal->master_kind != CMO_MASTER_KIND_BOND && !refused(deal, 0);
}

int32_t cm_thread_run_all_poolscf(cmop deal, cmo_pool_speed_fcn speed_fcn, int32_t,
                                  int32_t step_period, int32_t, int32_t) {
  if (refused(deal, step_period)) return 0;
  size_copies(deal);
  worker_run r{deal, deal->thctrl, speed_fcn};
  cmo_pool_order order;
  order.deal = deal;
  order.handed.resize(pool_count(deal) + 1);
  if (cm_has_collat_definevars(deal)) order.dv_handed.resize(order.handed.size());
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (group *gp = deal->v_groups[g]) order.groups.push_back(gp);
  order.group_next.assign(order.groups.size(), 1);
  order.group_busy.assign(order.groups.size(), 0);
  deal->pw.order = &order;
  r.slot = deal->th.bound_slot;
  cm_thread_disconnect_cmoth_envp(deal, nullptr);
  try {
    hand_out(r);
  } catch (...) {
    if (r.slot) cm_thread_give_back_envp(deal, r.ctrl, r.slot);
    abort_order(&order);
    wait_for_workers(deal, false);
    deal->pw.order = nullptr;
    finish(r);
    throw;
  }
  const std::optional<std::string> stop = wait_for_workers(deal, step_period == 0);
  deal->pw.order = nullptr;
  finish(r);
  // The user's error of a stop asked in a progress report, on the thread's record bound again.
  if (stop) cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, stop->c_str(), "", "");
  return order.pool_max;
}

int cm_thread_poolscf_next_pip_torun(cmop copy, pool **first, pool **last, int32_t *ordinal,
                                     int32_t batch_size, int32_t) {
  cmop owner = copy->th.worker_parent;
  std::lock_guard<std::mutex> lock(*owner->th.pool_queue_mutex);
  *first = owner->pw.queue_cursor;
  *last = nullptr;
  *ordinal = owner->pw.pools_taken;
  int32_t light = 0;
  pool *p = owner->pw.queue_cursor;
  for (; p; p = p->pi_next) {
    if (child_backed(p)) continue;
    *last = p;
    ++owner->pw.pools_taken;
    // A pool without balance is light (a balance that is not a number is not). The light
    // pools of a payment-by-payment step come with that loop.
    const bool is_light = p->pi_curbal <= 0.0;
    if (is_light && light++ < 10) continue;
    if (is_light) light = 0;
    if (--batch_size <= 0) break;
  }
  owner->pw.queue_cursor = p ? p->pi_next : nullptr;
  return *first != nullptr;
}

int32_t cm_thread_run_poolscf(cmop copy, cmo_pool_speed_fcn speed_fcn, int32_t step_period) {
  if (step_period > 0) {
    cm_not_supported(copy, "Payment-by-payment pool workers", "cm_thread_pmt2pmt_cf_loop");
    return 0;
  }
  mb *block = cm_thread_get_pool_mbp(copy);
  cmop owner = copy->th.worker_parent;
  const cmoth_ctrl *ctrl = copy->thctrl;
  const std::vector<cmo_definevar_pair> pairs = cm_worker_definevar_pairs(owner, copy);
  int32_t largest = 0;
  pool *first = nullptr, *last = nullptr;
  int32_t ordinal = 0;
  while (!ctrl->error_raised &&
         cm_thread_poolscf_next_pip_torun(copy, &first, &last, &ordinal, 1, step_period)) {
    if (!last) continue; // only pools backed by child deals were left
    for (pool *pip = first; pip; pip = pip->pi_next) {
      if (!child_backed(pip)) {
        const int32_t n = run_pool(copy, speed_fcn, pip, ++ordinal, block, largest, pairs);
        if (n > largest && !cm_is_pseudo_pool(pip)) largest = n;
        if (ordinal % kProgressEvery == 0 && progress_fcn(owner)) wake_driver(owner);
      }
      if (pip == last) break;
    }
  }
  return largest;
}

void cm_thread_create_pools_cfrun(cmop copy, cmo_poolscf *rec, cmoth_envp slot) {
  copy->th.bound_slot = slot;
  orvexsys_pass_thlock(&copy->th.deal_lock);
  orvexsys_pass_thlock(&slot->slot_lock);
  try {
    cm_thread_add_threadt(copy, start_thread(&cm_thread_poolscf_main, rec));
    return;
  } catch (const std::system_error &) {
  }
  cm_thread_raise_errdie(copy);
  const orvexsys_thread_t self = orvexsys_thread_self();
  orvexsys_adopt_thlock(&slot->slot_lock, self);
  orvexsys_adopt_thlock(&copy->th.deal_lock, self);
  copy->th.bound_slot = nullptr;
  cm_thread_give_back_envp(copy, copy->thctrl, slot);
  cm_thread_release_thlock(&copy->th.deal_lock);
  {
    std::lock_guard<std::mutex> lock(*copy->th.worker_parent->th.pool_loop_mutex);
    rec->state = CMO_POOLSCF_FINISHED;
  }
  cm_run_in_frame(cm_thread_get_cmoerrp(copy), [&] {
    cm_errdie(copy, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_POOLS_THREAD_CREATE, "", "");
  });
}

void cm_thread_poolscf_main(cmo_poolscf *rec) {
  cmop copy = rec->copy;
  cmoth_envp slot = copy->th.bound_slot;
  const orvexsys_thread_t self = orvexsys_thread_self();
  copy->th.owner = self;
  orvexsys_adopt_thlock(&slot->slot_lock, self);
  orvexsys_adopt_thlock(&copy->th.deal_lock, self);
  if (!bind_slot(copy, slot) || (!copy->thctrl->error_raised && !run_in_copy(rec)))
    cm_thread_raise_errdie(copy);
  end_worker(rec, slot);
}

void cm_thread_post_pool(cmop deal, int32_t n, pool *pip, mb *block, mb *rate_block,
                         int32_t maxper, int32_t from_child) {
  if (!deal->th.worker_parent || !t_turn.order) {
    cm_pool_to_coll(deal, n, pip, block, rate_block, 1, from_child, maxper);
    return;
  }
  cmop owner = deal->th.worker_parent;
  cmo_pool_order &o = *t_turn.order;
  if (t_turn.ordinal < static_cast<int32_t>(o.handed.size()) && recorded(owner, pip, n)) {
    // The posting is worked out beside the other workers' and applied in pool-list order.
    std::unique_ptr<cmo_post_record> record = spare_record(o);
    cm_pool_to_coll_record(owner, n, pip, block, rate_block, *record);
    hand_over(t_turn, std::move(record), pip, n);
    return;
  }
  if (!take_turn(t_turn)) return;
  cm_pool_to_coll(owner, n, pip, block, rate_block, 1, from_child, t_turn.order->pool_max);
}
