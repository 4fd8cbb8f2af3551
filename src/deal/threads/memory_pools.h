// The per-thread memory pools of a threaded parse: the allocator hook of a threaded deal, which
// serves a thread with a bound slot from the slot's size-class tables, and the taking, putting
// back, creation and teardown of those tables. The refill thread that stocks them is in
// deal/threads/refill_thread.h.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/threads/thread_control.h"

// Requests above this size (other than the exact sizes of classes 11 and 12) go to the heap.
constexpr int32_t CMOTH_MEM_MAX_POOLED = 16384;
constexpr int32_t CMOTH_MEM_CLASS_COLLECT = 13;
// The largest of the power-of-two classes 0 to 10, and the classes of exact sizes after them.
constexpr int32_t CMOTH_MEM_LARGEST_POWER_CLASS = 10;
constexpr int32_t cmoth_mem_exact_classes[] = {11, 12, 13};

// The allocator hook: (top deal, old block, old size, new size, zero flag, 0) -> a pool block or
// NULL. NULL sends an allocation to the heap; a release (new size 0) is taken back into a table
// or freed to the heap here.
void *cmo_orvexsys_thalloc(void *deal, void *old_block, int32_t old_size, int32_t new_size,
                           int zero_fill, int reserved);

// The class that serves a request of `size` bytes, or -1 (the heap serves it).
int32_t cm_thread_allocsize_to_memtype(cmop deal, int32_t size);
// The class that takes back a released block of `size` bytes (0: size not given).
int32_t cm_thread_freesize_to_memtype(cmop deal, int32_t size);

// Takes one block from a table of the calling thread's slot, or NULL.
void *cm_thread_malloc_from_env_memp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot,
                                     cmoth_mem_table *table, int zero_fill);
// Puts a released block into a table of the calling thread's slot.
void cm_thread_free_to_env_memp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot,
                                cmoth_mem_table *table, void *block);
// Wakes the refill thread unless a wake-up is already pending.
void cm_thread_set_ctrl_env_mem_need_refill(cmop deal, cmoth_ctrlp ctrl);

// Initialises a new table of `size`-byte blocks in arrays of `n`.
void cm_thread_init_cmoth_env_memp(cmop deal, cmoth_ctrlp ctrl, cmoth_mem_table *table,
                                   int32_t size, int32_t n);
// Creates the tables the slot lacks and asks the refill thread to fill them.
void cm_thread_alloc_cmoth_env_v_memp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot);
// Frees the slot's tables with every block they hold. The hook must be off or serve nothing.
void cm_thread_free_cmoth_env_v_memp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot);
// Frees the non-null blocks of an array of `n` entries, then the array.
void cm_thread_free_mem_table(cmop deal, void **array, int32_t n);
// Frees a node list with its arrays and blocks and nulls the head.
void cm_thread_free_mem_table_list(cmop deal, cmoth_mem_node **head, int32_t n);

// The context of the pools' own bookkeeping (tables, arrays, nodes): the deal's error reporting
// without its hook, so that the pools never serve themselves.
orvexsys cm_thread_mem_ctx(cmop deal);
