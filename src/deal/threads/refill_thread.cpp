// The refill thread and its work on the slots' tables.
#include "deal/threads/refill_thread.h"

#include <atomic>
#include <cstdlib>
#include <system_error>

#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "deal/threads/memory_pools.h"

namespace {

constexpr const char *kStartFailedMsg =
    "Unable to create thread for memory REFILL. Maybe not enough memory to run.";
constexpr const char *kOutOfMemoryMsg = "out of memory";
// Full recycled arrays kept per class when the refill thread trims its stock; the exact classes
// keep more.
constexpr int32_t kKeepPowerClass = 1;
constexpr int32_t kKeepExactClass = 5;

// Null in either selects the default: plain_start for the thread, std::malloc for the blocks.
std::atomic<cmoth_refill_starter> g_starter{nullptr};
std::atomic<cmoth_refill_heap> g_heap{nullptr};

// Blocks from here are later passed to std::realloc and std::free, so a replacement heap must
// return blocks those functions accept.
void *heap_block(size_t size) {
  cmoth_refill_heap heap = g_heap.load();
  return heap ? heap(size) : std::malloc(size);
}

bool plain_start(std::thread *out, cmop refill_deal) {
  try {
    *out = std::thread(cm_thread_refill_main, refill_deal);
  } catch (const std::system_error &) {
    return false;
  }
  return true;
}

// False once running is cleared, so a request left over at a stop does not keep the loop going.
bool request_pending(const cmoth_refill_state &rf) {
  return rf.running.load() && rf.need_refill.load();
}

int32_t list_length(const cmoth_mem_node *node) {
  int32_t n = 0;
  for (; node; node = node->next) ++n;
  return n;
}

// A table visit's refill array filled with recycled blocks, resized to the class
// size, or with new heap blocks. False when the heap failed.
bool fill_refill_array(cmoth_refill_state &rf, cmoth_mem_table *t, int32_t cls) {
  void **refill = t->refill.load();
  // Nothing to do for the collecting class, which has no refill array, or when the owner has not
  // yet taken the last filling.
  if (!refill || std::atomic_ref<void *>(refill[0]).load() != nullptr) return true;
  const size_t size = static_cast<size_t>(t->size);
  if (cmoth_mem_node *node = rf.recycled[cls]) {
    rf.recycled[cls] = node->next;
    void **full = node->blocks;
    // The empty refill array moves into the node, which becomes a spare for a later hand-over; the
    // node's full array takes its place in the table.
    node->blocks = refill;
    node->next = rf.spares[cls];
    rf.spares[cls] = node;
    bool ok = true;
    // A block that cannot be resized is not handed out at its old size: it goes to the heap.
    for (int32_t i = 0; i < t->n; ++i) {
      if (!full[i]) continue;
      void *resized = std::realloc(full[i], size);
      if (!resized) {
        std::free(full[i]);
        ok = false;
      }
      full[i] = resized;
    }
    t->refill.store(full);
    return ok;
  }
  for (int32_t i = t->n - 1; i >= 0; --i) {
    void *block = heap_block(size);
    if (!block) return false;
    // The first entry goes last: it tells the owner that the array is full.
    if (i == 0)
      std::atomic_ref<void *>(refill[0]).store(block, std::memory_order_release);
    else
      refill[i] = block;
  }
  return true;
}

void final_pass(cmop deal, cmoth_ctrlp ctrl) { cm_thread_refill_all_env_memp(deal, ctrl); }

} // namespace

void cm_thread_set_refill_starter(cmoth_refill_starter starter) { g_starter = starter; }

void cm_thread_set_refill_heap(cmoth_refill_heap heap) { g_heap = heap; }

void cm_thread_start_refill_thread(cmop deal, cmoth_ctrlp ctrl) {
  cmoth_refill_state &rf = ctrl->refill;
  // The record marks the thread as started. It stays set after the loop has ended on an error, so
  // a stop still joins the thread and releases the record.
  if (rf.deal) return;
  cmop refill_deal = cmo_allocate_cmop();
  if (!refill_deal) {
    cm_errdie(deal, 0, nullptr, kStartFailedMsg, "", "");
    return;
  }
  refill_deal->thctrl = ctrl;
  refill_deal->altu = deal->altu;
  rf.deal = refill_deal;
  // Set before the thread starts, because the loop would otherwise see a stop at once and leave.
  rf.running = 1;
  cmoth_refill_starter starter = g_starter.load();
  if (!(starter ? starter : plain_start)(&rf.thread, refill_deal)) {
    rf.running = 0;
    rf.deal = nullptr;
    refill_deal->thctrl = nullptr;
    refill_deal->altu = nullptr;
    cmo_ifini(&refill_deal);
    cm_errdie(deal, 0, nullptr, kStartFailedMsg, "", "");
  }
}

void cm_thread_stop_refill_thread(cmop deal, cmoth_ctrlp ctrl) {
  cmoth_refill_state &rf = ctrl->refill;
  if (!rf.deal) return;
  rf.running = 0;
  // Taking the mutex after clearing the flag means the refill thread either sees the flag or is
  // already waiting when the notification comes.
  cm_thread_mutex_lock(deal, rf.mutex);
  rf.cond.cv->notify_one();
  cm_thread_mutex_unlock(deal, rf.mutex);
  if (rf.thread.joinable()) rf.thread.join();
  cmop refill_deal = rf.deal;
  rf.deal = nullptr;
  // The control block and altu belong to the caller's deal, so they are unhooked before the
  // teardown; the join above ensures the thread no longer uses the record.
  refill_deal->thctrl = nullptr;
  refill_deal->altu = nullptr;
  cmo_ifini(&refill_deal);
}

void cm_thread_refill_main(cmop refill_deal) {
  cm_thread_refill_loop(refill_deal, refill_deal->thctrl);
}

// No exception leaves the thread: an error raised in the loop has been recorded on the control
// block by the error routine; anything else (a standard container out of memory) is recorded
// here the same way.
void cm_thread_refill_loop(cmop refill_deal, cmoth_ctrlp ctrl) {
  cmoth_refill_state &rf = ctrl->refill;
  // Stays nonzero when an exception skips the assignment, so that case takes the error path below.
  int jumped = 1;
  try {
    jumped = cm_run_in_frame(refill_deal->errp, [&] {
      while (rf.running.load()) {
        while (request_pending(rf)) {
          // Cleared before the pass, so a request arriving during it starts another pass instead
          // of being lost.
          rf.need_refill = 0;
          cm_thread_refill_all_env_memp(refill_deal, ctrl);
          // Stock is trimmed only when no new request is waiting, since owners may be blocked on
          // their refill arrays.
          if (!rf.running.load() || rf.need_refill.load()) continue;
          cm_thread_refill_free_all_env_memp(refill_deal, ctrl, 0);
        }
        std::unique_lock<std::mutex> lock(*rf.mutex);
        rf.cond.cv->wait(lock, [&] { return !rf.running.load() || rf.need_refill.load(); });
      }
    });
  } catch (...) {
    cm_msgbuf_set(refill_deal->errp, kOutOfMemoryMsg);
    cm_thread_set_cmoth_ctrl_errmsg(refill_deal, CMO_JUMP_RUNTIME);
  }
  if (jumped == 0) {
    // With running cleared this pass fills nothing: it moves pending arrays to the recycled lists
    // and wakes the owners of the marked tables. The call after it frees the recycled blocks.
    final_pass(refill_deal, ctrl);
    cm_thread_refill_free_all_env_memp(refill_deal, ctrl, 1);
    return;
  }
  rf.running = 0;
  ctrl->error_raised = 1;
  final_pass(refill_deal, ctrl);
}

void cm_thread_refill_all_env_memp(cmop deal, cmoth_ctrlp ctrl) {
  for (int32_t i = 0; i < ctrl->n_parse_threads && i < ctrl->n_slots; ++i) {
    cmoth_envp slot = ctrl->slots[i];
    // The slot's mark is cleared before its tables are looked at, so a table marked later sets it
    // again for the next pass.
    if (!slot || !slot->mem.need_refill.exchange(0)) continue;
    for (int32_t cls = 0; cls < CMOTH_N_MEM_CLASSES; ++cls) {
      cmoth_mem_table *t = slot->mem.tables[cls].load(std::memory_order_acquire);
      if (t && t->need_refill.load()) cm_thread_refill_env_memp(deal, ctrl, t, cls);
    }
  }
}

void cm_thread_refill_env_memp(cmop deal, cmoth_ctrlp ctrl, cmoth_mem_table *t, int32_t cls) {
  cmoth_refill_state &rf = ctrl->refill;
  std::unique_lock<std::mutex> lock(*t->mutex);
  if (!t->need_refill.load()) return;
  // After a stop the mark is left set, as the table is not refilled.
  if (rf.running.load()) t->need_refill = 0;
  if (t->pend_head) {
    // Joins the whole pending list to the recycled one through its tail, without walking it. This
    // comes before the fill, which can then reuse these blocks at once.
    t->pend_tail->next = rf.recycled[cls];
    rf.recycled[cls] = t->pend_head;
    t->pend_head = t->pend_tail = nullptr;
  }
  if (rf.running.load()) {
    if (!t->spare && rf.spares[cls]) {
      t->spare = rf.spares[cls];
      rf.spares[cls] = t->spare->next;
      t->spare->next = nullptr;
    }
    if (!fill_refill_array(rf, t, cls)) {
      rf.running = 0;
      ctrl->error_raised = 1;
      t->cond.cv->notify_all();
      // Released first so that the owner just notified can take the mutex and wake while the error
      // is raised.
      lock.unlock();
      cm_errdie(deal, 0, nullptr, kOutOfMemoryMsg, "", "");
      return;
    }
  }
  t->cond.cv->notify_all();
}

bool cm_thread_refill_free_env_memp(cmop, cmoth_ctrlp ctrl, int32_t cls, int32_t keep, bool yield) {
  cmoth_refill_state &rf = ctrl->refill;
  const int32_t n = cmoth_mem_table_size_list[cls];
  while (list_length(rf.recycled[cls]) > keep) {
    // Trimming down to a reserve gives way to a new request; with keep 0 the list is emptied
    // without a break.
    if (yield && keep > 0 && request_pending(rf)) return false;
    cmoth_mem_node *node = rf.recycled[cls];
    rf.recycled[cls] = node->next;
    for (int32_t i = 0; i < n; ++i) {
      std::free(node->blocks[i]);
      // The array goes back into use through the spare node, so an old pointer left here would be
      // taken for a live block and freed again.
      node->blocks[i] = nullptr;
    }
    node->next = rf.spares[cls];
    rf.spares[cls] = node;
  }
  return true;
}

void cm_thread_refill_free_all_env_memp(cmop deal, cmoth_ctrlp ctrl, int final) {
  const bool yield = final == 0;
  auto step = [&](int32_t cls, int32_t keep) {
    if (yield && request_pending(ctrl->refill)) return false;
    return cm_thread_refill_free_env_memp(deal, ctrl, cls, final ? 0 : keep, yield);
  };
  // The collecting class goes first and is emptied entirely, because its blocks are never handed
  // out again. The power classes follow from the largest blocks down, so an interrupted trim has
  // already returned the most memory per block.
  if (!step(CMOTH_MEM_CLASS_COLLECT, 0)) return;
  for (int32_t cls = CMOTH_MEM_LARGEST_POWER_CLASS; cls >= 0; --cls)
    if (!step(cls, kKeepPowerClass)) return;
  // Five arrays of class 11 keep 1000 blocks of 384 bytes in stock; in the final call nothing is
  // kept.
  for (int32_t cls : cmoth_mem_exact_classes)
    if (!step(cls, kKeepExactClass)) return;
}
