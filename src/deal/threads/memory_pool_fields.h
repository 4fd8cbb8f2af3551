// The records of the per-thread memory pools of a threaded parse: the size-class memory tables
// of an environment slot, the list nodes that carry full arrays of blocks between the slots and
// the refill thread, and the refill thread's state on the thread control block.
//
// Each table has one consumer (the thread holding the slot) and one producer (the refill
// thread). What one of them reads while the other may write it without the table mutex (the
// marks, the refill array and its first entry, the table pointers of a slot, the running and
// request flags) is atomic; everything else is touched by one side only or under the mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "deal/threads/thread_fields.h"

struct cmo;

// Size classes of the tables.
constexpr int32_t CMOTH_N_MEM_CLASSES = 14;
// Block size of each class (-1: the class hands out nothing and only collects released blocks).
extern const int32_t cmoth_mem_alloc_size_list[CMOTH_N_MEM_CLASSES];
// Blocks in one array of each class.
extern const int32_t cmoth_mem_table_size_list[CMOTH_N_MEM_CLASSES];

// A node of a list of block arrays (pending, recycled or spare).
struct cmoth_mem_node {
  cmoth_mem_node *next = nullptr;
  void **blocks = nullptr; // n block pointers
};

// One size-class table of a slot.
struct cmoth_mem_table {
  int32_t size = 0;   // block size of the class; -1 for the collecting class
  int32_t n = 0;      // entries of an array
  int32_t navail = 0; // entries of the current array not taken yet
  void **cur = nullptr;                 // taken from its end by the owning thread
  std::atomic<void **> refill{nullptr}; // full when its first entry is non-null
  std::atomic<uint8_t> need_refill{0};  // the table's mark for the refill thread
  std::mutex *mutex = nullptr;
  cmo_cond cond; // the owner waits on it for the refill array
  int32_t nreleased = 0;
  void **released = nullptr; // made on the first release
  cmoth_mem_node *pend_head = nullptr; // full released arrays waiting for the refill thread
  cmoth_mem_node *pend_tail = nullptr;
  cmoth_mem_node *spare = nullptr;     // a node handed out by the refill thread
};

// The tables of an environment slot, made when the slot is set up for a threaded parse.
struct cmoth_slot_mem {
  std::atomic<cmoth_mem_table *> tables[CMOTH_N_MEM_CLASSES] = {};
  std::atomic<uint8_t> need_refill{0};
};

// The refill thread of a control block and the arrays it keeps for all slots.
struct cmoth_refill_state {
  std::thread thread;
  struct cmo *deal = nullptr; // the refill thread's own deal record
  std::atomic<uint8_t> running{0};
  std::atomic<uint8_t> need_refill{0};
  std::mutex *mutex = nullptr;
  cmo_cond cond;
  cmoth_mem_node *recycled[CMOTH_N_MEM_CLASSES] = {}; // full arrays of released blocks
  cmoth_mem_node *spares[CMOTH_N_MEM_CLASSES] = {};   // nodes whose arrays are empty
};
