// Snapshots of a deal's run state (`cmcpy_mod`): a copy of the changing parts of the deal's
// records at one moment, so that the deal can be put back into exactly that state and a period
// run again. Payment-by-payment runs, the one-period step, holdbacks and the class present
// values freeze, refreeze, thaw and free them. A deal whose pool lines stand for child deals
// keeps one child snapshot per such line inside its own.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Slots of the head, each a buffer owned by the snapshot (NULL when the part is absent); slots
// 8 and 9 together hold one double in place.
enum : int32_t {
  CMCPY_TRANCHES = 0, CMCPY_BLOCKS = 1, CMCPY_CLASSES = 2, CMCPY_POOLS = 3, CMCPY_GROUPS = 4,
  CMCPY_SYMVARS = 5, CMCPY_OPTREDEEMS = 6, CMCPY_CHILDREN = 7, CMCPY_GROUP0_VALUE = 8,
  CMCPY_SCHEDULES = 10, CMCPY_INDEXES = 11, CMCPY_CREDIT_VECTS = 12, CMCPY_CLAIMS = 13,
  CMCPY_DEAL_HEAD = 14, CMCPY_AGG_UNIONS = 15, CMCPY_HEDGE_LEGS = 18, CMCPY_TRIGGERS = 19,
  CMCPY_EXPENSES = 20, CMCPY_NSLOTS = 21,
};

// The deal's counts that a snapshot's buffers were sized for.
struct cmcpy_shape {
  int32_t n_pool_lines;
  int32_t max_groupno;
  int32_t max_index;
  int32_t n_fcasts;
  uint8_t has_children;
};

struct cmcpy_mod {
  void *slot[CMCPY_NSLOTS];
  cmcpy_shape shape;
};

cmcpy_mod *cmcpy_malloc_mod(cmop deal, cmcpy_mod *head);
void cmcpy_freeze(cmop deal, cmcpy_mod *head);
void cmcpy_thaw(cmop deal, cmcpy_mod *head);
void cmcpy_free_mod(cmop deal, cmcpy_mod **slot, int free_head);
// Freezes again into the head, reallocating its buffers first when the deal's counts changed
// since they were allocated.
void cmcpy_refreeze(cmop deal, cmcpy_mod *head);
