// Snapshots of a deal's run state (`cmcpy_mod`): a copy of the changing parts of the deal's
// records at one moment, so that the deal can be put back into exactly that state and a period
// run again. Payment-by-payment runs, the one-period step, holdbacks and the class present
// values freeze, refreeze, thaw and free them. A deal whose pool lines stand for child deals
// keeps one child snapshot per such line inside its own.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "deal/record/deal.h"

struct cmo_trading_state; // payment/trading/trading_state.h
struct pool;

// Slots of the head, each a buffer owned by the snapshot (NULL when the part is absent); slots
// 8 and 9 together hold one double in place.
enum : int32_t {
  CMCPY_TRANCHES = 0, CMCPY_BLOCKS = 1, CMCPY_CLASSES = 2, CMCPY_POOLS = 3, CMCPY_GROUPS = 4,
  CMCPY_SYMVARS = 5, CMCPY_OPTREDEEMS = 6, CMCPY_CHILDREN = 7, CMCPY_GROUP0_VALUE = 8,
  CMCPY_SCHEDULES = 10, CMCPY_INDEXES = 11, CMCPY_CREDIT_VECTS = 12, CMCPY_CLAIMS = 13,
  CMCPY_DEAL_HEAD = 14, CMCPY_AGG_UNIONS = 15, CMCPY_HEDGE_LEGS = 18, CMCPY_TRIGGERS = 19,
  CMCPY_EXPENSES = 20, CMCPY_NSLOTS = 21,
};

// The deal's counts that a snapshot's buffers were sized for; a refreeze of a deal whose counts
// changed allocates them anew.
struct cmcpy_shape {
  int32_t n_pool_lines = 0;
  int32_t max_groupno = 0;
  int32_t max_index = 0;
  int32_t n_fcasts = 0;
  uint8_t has_children = 0;
  int32_t n_tranches = 0, n_blocks = 0, n_classes = 0, n_symvars = 0, n_optredeems = 0;
  int32_t n_schedules = 0, n_credits = 0, n_claims = 0, n_hedge_legs = 0, n_triggers = 0;
  int32_t n_expenses = 0;
  bool operator==(const cmcpy_shape &) const = default;
};

// What the run's collateral trades had done to one traded pool at the freeze: its number of
// trade factors, the last of them, and the period of its restart (-1 none).
struct cmcpy_trade_mark {
  const pool *pip = nullptr;
  size_t n_scales = 0;
  double last_scale = 1.0;
  int32_t restart_per = -1;
  bool operator==(const cmcpy_trade_mark &) const = default;
};

struct cmcpy_mod {
  void *slot[CMCPY_NSLOTS] = {};
  cmcpy_shape shape;
  // The traded pools at the freeze: a trade of a whole run (a sale, a purchase that adds a
  // pool, a restart) posts into the groups' later periods, which a snapshot does not keep, so a
  // thaw after another trade is refused.
  std::vector<cmcpy_trade_mark> trade_marks;
  // A run paid period by period posts no trade into later periods: its trades live in the pools'
  // engines and the run's trading state, which a thaw puts back (the state at the freeze, null
  // before the run's first trade), and in the pools the rules bought, which follow the deal's
  // own pools in the list: the deal's count of purchases at the freeze and the pools then
  // bought in the run. A thaw cuts the pools bought since.
  std::shared_ptr<const cmo_trading_state> trading;
  uint32_t pools_bought = 0;
  int32_t n_bought = 0;
};

// A copy of one pool's payment-by-payment engine state (its calculator block, which already
// holds the recoveries posted into later periods, and the period at which its loan ended). The
// engines belong to the collateral layer, which installs the hooks that copy them; the snapshot
// keeps one copy per pool line while the deal is in payment-by-payment mode.
struct cmcpy_engine_copy;
struct cmcpy_engine_hooks {
  // Copies the pool's engine state into `copy` (made when NULL) and returns the copy.
  cmcpy_engine_copy *(*freeze)(cmop deal, const pool *pip, cmcpy_engine_copy *copy);
  // Puts the copied state back as the pool's engine state.
  void (*thaw)(cmop deal, const pool *pip, const cmcpy_engine_copy *copy);
  // Frees the copy (deal NULL: without a deal's allocation context) and nulls the slot.
  void (*release)(cmop deal, cmcpy_engine_copy **copy);
  // Releases the pool's own engine: a pool bought after the freeze, which the thaw frees.
  void (*drop)(cmop deal, const pool *pip);
};
void cmcpy_set_engine_hooks(const cmcpy_engine_hooks *hooks);

cmcpy_mod *cmcpy_malloc_mod(cmop deal, cmcpy_mod *head);
// Marks a deal that a payment-by-payment caller froze as grown since: a part was added to it (an
// index, a symbol variable, a traded pool), so that its next refreeze sizes the snapshot anew.
inline void cmcpy_note_growth(cmop deal) {
  if (deal->pmt2pmt_frozen) deal->pmt2pmt_grown_since_freeze = 1;
}
void cmcpy_freeze(cmop deal, cmcpy_mod *head);
// True when the deal was put back; false when the thaw was refused (an error that the deal's
// error trap took), with the deal unchanged.
bool cmcpy_thaw(cmop deal, cmcpy_mod *head);
void cmcpy_free_mod(cmop deal, cmcpy_mod **slot, int free_head);
// Freezes again into the head, reallocating its buffers first when the deal's counts changed
// since they were allocated.
void cmcpy_refreeze(cmop deal, cmcpy_mod *head);
