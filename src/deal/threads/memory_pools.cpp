// The allocator hook of a threaded deal and the size-class tables of its slots.
#include "deal/threads/memory_pools.h"

#include <cstdlib>
#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/threads/thread_access.h"

// The index is the class number. Classes 0 to 10 double from 16 to 16384 and must stay in
// ascending order, because the size lookup takes the first one that is large enough.
const int32_t cmoth_mem_alloc_size_list[CMOTH_N_MEM_CLASSES] = {
    16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 384, 65544, -1};
// Runs parallel to the size list, so a full array of class 10 holds 50 blocks of 16384 bytes,
// 819200 in all. Arrays of one class all have this length, which lets tables and list nodes
// exchange them by swapping pointers.
const int32_t cmoth_mem_table_size_list[CMOTH_N_MEM_CLASSES] = {
    3200, 1600, 800, 400, 200, 200, 100, 100, 100, 100, 50, 200, 30, 1200};

namespace {

constexpr const char *kMutexCreateFailedMsg = "THREAD_MUTEX_CREATE failed - maybe out of memory";

// The tables rely on the entries of a new array being null: a null first entry marks a refill
// array as empty, and teardown frees every entry that is not null.
void **alloc_array(cmop deal, int32_t n) {
  orvexsys ctx = cm_thread_mem_ctx(deal);
  return static_cast<void **>(
      orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(void *)) * n, &ctx, nullptr));
}

cmoth_mem_node *alloc_node(cmop deal) {
  orvexsys ctx = cm_thread_mem_ctx(deal);
  void *block = orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(cmoth_mem_node)), &ctx,
                                          nullptr);
  return block ? new (block) cmoth_mem_node() : nullptr;
}

void free_node(cmoth_mem_node *node) {
  node->~cmoth_mem_node();
  std::free(node);
}

// The first entry of a refill array, which the owner reads while the refill thread may fill it.
bool array_full(void **array) {
  return array && std::atomic_ref<void *>(array[0]).load(std::memory_order_acquire) != nullptr;
}

// The acquire load pairs with the release store that publishes a new table, so a reader that sees
// the pointer also sees the table's fields.
cmoth_mem_table *table_of(cmoth_envp slot, int32_t cls) {
  return cls < 0 ? nullptr : slot->mem.tables[cls].load(std::memory_order_acquire);
}

// Taking a block when the current array is used up: swap in the refill array, waiting for
// the refill thread to fill it while it runs.
void swap_in_refill(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot, cmoth_mem_table *t) {
  cmoth_refill_state &rf = ctrl->refill;
  // With the refill thread stopped nobody will fill the array, so waiting is pointless; an array
  // filled before the stop is still used up.
  if (!rf.running.load() && !array_full(t->refill.load())) return;
  if (!array_full(t->refill.load()) && rf.running.load()) {
    // Marks go from the table to the slot to the control block, while the refill thread clears
    // them in the opposite order. A mark set during its pass is therefore found by that pass or
    // the next one.
    t->need_refill = 1;
    slot->mem.need_refill = 1;
    cm_thread_set_ctrl_env_mem_need_refill(deal, ctrl);
  }
  {
    std::unique_lock<std::mutex> lock(*t->mutex);
    // The wait also ends when the refill thread stops running; without that half of the condition
    // the owner would go back to sleep with no one left to fill the array.
    t->cond.cv->wait(lock, [&] { return array_full(t->refill.load()) || !rf.running.load(); });
    if (array_full(t->refill.load())) {
      void **full = t->refill.load();
      // The used-up array, whose entries were nulled as they were taken, becomes the next refill
      // array, so a swap allocates nothing.
      t->refill.store(t->cur);
      t->cur = full;
      t->navail = t->n;
      t->need_refill = 1;
    }
  }
  if (t->navail > 0) {
    slot->mem.need_refill = 1;
    cm_thread_set_ctrl_env_mem_need_refill(deal, ctrl);
  }
}

// Hands a full released array to the refill thread through the table's pending list.
void hand_over_released(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot, cmoth_mem_table *t) {
  cmoth_mem_node *node = nullptr;
  {
    const std::lock_guard<std::mutex> lock(*t->mutex);
    node = t->spare;
    t->spare = nullptr;
  }
  // Allocated outside the mutex, so the refill thread is not held up. If this fails too, the
  // released array stays full and the caller frees its block to the heap.
  if (!node) node = alloc_node(deal);
  if (!node) return;
  {
    const std::lock_guard<std::mutex> lock(*t->mutex);
    void **former = node->blocks;
    node->blocks = t->released;
    node->next = t->pend_head;
    t->pend_head = node;
    if (!t->pend_tail) t->pend_tail = node;
    // A spare node brings an emptied array of the same length, which becomes the next release
    // array. A new node brings null, and cm_thread_free_to_env_memp then allocates one.
    t->released = former;
    t->nreleased = 0;
    t->need_refill = 1;
  }
  slot->mem.need_refill = 1;
  cm_thread_set_ctrl_env_mem_need_refill(deal, ctrl);
}

// The calling thread's slot when the hook may serve it, else NULL.
cmoth_envp serving_slot(cmoth_ctrlp ctrl) {
  // Once the refill thread stops running, the hook takes nothing more from the tables and puts
  // nothing more into them.
  if (!ctrl || !ctrl->refill.running.load()) return nullptr;
  if (!cmoth_key_get(ctrl->deal_key)) return nullptr;
  return static_cast<cmoth_envp>(cmoth_key_get(ctrl->slot_key));
}

} // namespace

orvexsys cm_thread_mem_ctx(cmop deal) { return {deal->ctx.errfcn, deal->ctx.errarg, nullptr}; }

int32_t cm_thread_allocsize_to_memtype(cmop, int32_t size) {
  // Exact sizes are tried first: 384 gets class 11 although class 5 (512) could hold it, and 65544
  // gets class 12 although it exceeds the pooled limit. A request of 300 matches neither and gets
  // class 5.
  for (int32_t cls : cmoth_mem_exact_classes)
    if (size == cmoth_mem_alloc_size_list[cls]) return cls;
  if (size > CMOTH_MEM_MAX_POOLED) return -1;
  for (int32_t cls = 0; cls <= CMOTH_MEM_LARGEST_POWER_CLASS; ++cls)
    if (cmoth_mem_alloc_size_list[cls] >= size) return cls;
  return -1;
}

int32_t cm_thread_freesize_to_memtype(cmop deal, int32_t size) {
  if (size == 0) return CMOTH_MEM_CLASS_COLLECT;
  const int32_t cls = cm_thread_allocsize_to_memtype(deal, size);
  if (cls >= 0) return cls;
  // A block of 20000 bytes has no class for allocation but is large enough for class 10, and the
  // refill thread resizes it to 16384 before reuse. One of 40000 bytes goes to the collecting
  // class.
  if (size >= CMOTH_MEM_MAX_POOLED && size < 2 * CMOTH_MEM_MAX_POOLED)
    return CMOTH_MEM_LARGEST_POWER_CLASS;
  return CMOTH_MEM_CLASS_COLLECT;
}

void *cm_thread_malloc_from_env_memp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot,
                                     cmoth_mem_table *t, int zero_fill) {
  if (t->size < 1) return nullptr;
  if (t->navail == 0) swap_in_refill(deal, ctrl, slot, t);
  while (t->navail > 0) {
    --t->navail;
    void *block = t->cur[t->navail];
    t->cur[t->navail] = nullptr;
    // A recycled array has a gap where a block could not be resized, so null entries are skipped.
    if (!block) continue;
    // Clears the whole block of the class size, not just the bytes requested.
    if (zero_fill) std::memset(block, 0, static_cast<size_t>(t->size));
    return block;
  }
  return nullptr;
}

void cm_thread_free_to_env_memp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot, cmoth_mem_table *t,
                                void *block) {
  // A full array is handed over at the release after the one that filled it, so a table can rest
  // with a full array that is not yet pending.
  if (t->released && t->nreleased >= t->n) hand_over_released(deal, ctrl, slot, t);
  if (!t->released) {
    t->released = alloc_array(deal, t->n);
    t->nreleased = 0;
  }
  // A release that found no room (the bookkeeping allocation failed) goes to the heap.
  if (!t->released || t->nreleased >= t->n) {
    std::free(block);
    return;
  }
  t->released[t->nreleased++] = block;
}

void cm_thread_set_ctrl_env_mem_need_refill(cmop deal, cmoth_ctrlp ctrl) {
  cmoth_refill_state &rf = ctrl->refill;
  if (rf.need_refill.load()) return;
  cm_thread_mutex_lock(deal, rf.mutex);
  // Tested again under the mutex, since another thread may have set it meanwhile. Setting it under
  // the mutex keeps the wake-up from falling between the refill thread's test and its sleep.
  if (!rf.need_refill.load()) {
    rf.need_refill = 1;
    rf.cond.cv->notify_one();
  }
  cm_thread_mutex_unlock(deal, rf.mutex);
}

void cm_thread_init_cmoth_env_memp(cmop deal, cmoth_ctrlp, cmoth_mem_table *t, int32_t size,
                                   int32_t n) {
  t->size = size;
  t->n = n;
  t->navail = 0;
  // The collecting class hands out nothing, so it gets neither a current nor a refill array.
  if (size > 0) {
    t->cur = alloc_array(deal, n);
    t->refill.store(alloc_array(deal, n));
    t->need_refill = 1;
  }
  orvexsys ctx = cm_thread_mem_ctx(deal);
  void *block = orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(std::mutex)), &ctx, nullptr);
  t->mutex = block ? new (block) std::mutex() : nullptr;
  if (!t->mutex) {
    cm_errdie(deal, 0, nullptr, kMutexCreateFailedMsg, "", "");
    return;
  }
  t->cond.cv.emplace();
  t->cond.ready = 1;
}

void cm_thread_alloc_cmoth_env_v_memp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot) {
  bool created = false;
  for (int32_t cls = 0; cls < CMOTH_N_MEM_CLASSES; ++cls) {
    if (table_of(slot, cls)) continue;
    orvexsys ctx = cm_thread_mem_ctx(deal);
    void *block = orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(cmoth_mem_table)), &ctx,
                                            nullptr);
    if (!block) return;
    auto *t = new (block) cmoth_mem_table();
    // Published only once whole: the refill thread may look at the slot at any time.
    struct publish {
      cmoth_envp slot;
      int32_t cls;
      cmoth_mem_table *t;
      ~publish() { slot->mem.tables[cls].store(t, std::memory_order_release); }
    } on_exit{slot, cls, t};
    cm_thread_init_cmoth_env_memp(deal, ctrl, t, cmoth_mem_alloc_size_list[cls],
                                  cmoth_mem_table_size_list[cls]);
    created = true;
  }
  if (!created) return;
  slot->mem.need_refill = 1;
  cm_thread_set_ctrl_env_mem_need_refill(deal, ctrl);
}

void cm_thread_free_mem_table(cmop, void **array, int32_t n) {
  if (!array) return;
  for (int32_t i = 0; i < n; ++i) std::free(array[i]);
  std::free(array);
}

void cm_thread_free_mem_table_list(cmop deal, cmoth_mem_node **head, int32_t n) {
  while (cmoth_mem_node *node = *head) {
    *head = node->next;
    cm_thread_free_mem_table(deal, node->blocks, n);
    free_node(node);
  }
}

void cm_thread_free_cmoth_env_v_memp(cmop deal, cmoth_ctrlp, cmoth_envp slot) {
  slot->mem.need_refill = 0;
  for (int32_t cls = 0; cls < CMOTH_N_MEM_CLASSES; ++cls) {
    // The pointer is taken out of the slot before anything is freed, so a repeated call finds no
    // table and does nothing.
    cmoth_mem_table *t = slot->mem.tables[cls].exchange(nullptr);
    if (!t) continue;
    cm_thread_free_mem_table(deal, t->cur, t->n);
    cm_thread_free_mem_table(deal, t->refill.exchange(nullptr), t->n);
    cm_thread_free_mem_table(deal, t->released, t->n);
    cm_thread_free_mem_table_list(deal, &t->pend_head, t->n);
    cm_thread_free_mem_table_list(deal, &t->spare, t->n);
    if (t->mutex) {
      t->mutex->~mutex();
      std::free(t->mutex);
    }
    t->~cmoth_mem_table();
    std::free(t);
  }
}

void *cmo_orvexsys_thalloc(void *arg, void *old_block, int32_t old_size, int32_t new_size,
                           int zero_fill, int) {
  auto *deal = static_cast<cmop>(arg);
  cmoth_ctrlp ctrl = deal ? deal->thctrl : nullptr;
  cmoth_envp slot = serving_slot(ctrl);
  // Without a slot a release is completed here, while for an allocation the old block is left
  // untouched for the heap path.
  if (!slot) {
    if (new_size == 0) std::free(old_block);
    return nullptr;
  }
  void *block = nullptr;
  if (new_size > 0) {
    cmoth_mem_table *t = table_of(slot, cm_thread_allocsize_to_memtype(deal, new_size));
    if (t) block = cm_thread_malloc_from_env_memp(deal, ctrl, slot, t, zero_fill);
    // Returns before the old block is read or released, so the caller still owns it and can resize
    // it on the heap.
    if (!block) return nullptr;
    if (old_block)
      std::memcpy(block, old_block,
                  static_cast<size_t>(new_size <= old_size ? new_size : old_size));
  }
  if (old_block) {
    // Growing a block from 40 to 100 bytes takes one from class 3 (128), copies 40 bytes and puts
    // the old block into class 2 (64).
    cmoth_mem_table *t = table_of(slot, cm_thread_freesize_to_memtype(deal, old_size));
    if (t)
      cm_thread_free_to_env_memp(deal, ctrl, slot, t, old_block);
    else
      std::free(old_block);
  }
  return block;
}
