// A TakingTrap that takes at most so many errors: the next one takes the usual path, so that
// code which would raise the same error again and again ends (the test sees the jump and the
// full count) instead of running on.
#pragma once

#include <cstddef>

#include "support/taking_trap.h"

struct BoundedTrap : TakingTrap {
  size_t take_at_most;

  BoundedTrap(cmop d, size_t at_most, bool take_graded = false)
      : TakingTrap(d, take_graded), take_at_most(at_most) {
    deal->errtrap = &BoundedTrap::take_bounded;
    deal->errtrap_arg = this;
  }

  // True when the bound was reached.
  bool overran() const { return messages.size() >= take_at_most; }

  static int take_bounded(cmop d, void *arg, int32_t code, const char *message, int32_t a,
                          int32_t b) {
    auto *trap = static_cast<BoundedTrap *>(arg);
    if (trap->overran()) return 0;
    return TakingTrap::take(d, static_cast<TakingTrap *>(trap), code, message, a, b);
  }
};
