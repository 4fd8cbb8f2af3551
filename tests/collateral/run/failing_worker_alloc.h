// An allocator hook for a threaded deal that fails on the pool workers' threads: installed in the
// control block's hooks, every allocation made on a thread other than `g_alloc_test_thread`
// throws std::bad_alloc, as one that cannot be served does; the rest go to the deal's own hook.
#pragma once

#include <cstdint>
#include <new>
#include <thread>

#include "deal/threads/memory_pools.h"

inline std::thread::id g_alloc_test_thread;

inline void *failing_on_workers(void *deal, void *old_block, int32_t old_size, int32_t new_size,
                                int zero_fill, int reserved) {
  if (new_size > 0 && std::this_thread::get_id() != g_alloc_test_thread) throw std::bad_alloc();
  return cmo_orvexsys_thalloc(deal, old_block, old_size, new_size, zero_fill, reserved);
}
