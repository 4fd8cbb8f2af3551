// The caller's INSTRUCT chains: which writer holds one, and their release. Every record of a
// chain and every text it points to passed to the library when the callback returned, and is
// released here with free(), whether the writer succeeded or not.
#pragma once

#include <cstdint>

#include "api/ocmo_instruct.h"

// Which writer is active (the deal's `instruct_kind`).
enum cm_instruct_kind : int32_t {
  INSTRUCT_NONE = 0,
  INSTRUCT_BODY = 1,
  INSTRUCT_TRANCHES = 2,
  INSTRUCT_TRANCHE_UPDATES = 3,
  INSTRUCT_SCHEDULES = 4,
  INSTRUCT_POOLS = 5,
};

void cm_free_ibdp(INSTRUCT_BODY_INFO *body);
void cm_free_itrp(INSTRUCT_TRBLK_INFO *chain);
void cm_free_itrup(INSTRUCT_TRBLKU_INFO *chain);
void cm_free_isap(INSTRUCT_SCHED_INFO *chain);
void cm_free_ipip(INSTRUCT_POOL_INFO *chain);

// Owns a chain until its writer is done with it; the release runs also when an error leaves
// the writer.
template <typename T, void (*Release)(T *)> class cm_instruct_chain {
public:
  cm_instruct_chain() = default;
  ~cm_instruct_chain() { reset(); }
  cm_instruct_chain(const cm_instruct_chain &) = delete;
  cm_instruct_chain &operator=(const cm_instruct_chain &) = delete;
  T *get() const { return head_; }
  T **out() { return &head_; }
  void reset() {
    if (head_) Release(head_);
    head_ = nullptr;
  }

private:
  T *head_ = nullptr;
};
