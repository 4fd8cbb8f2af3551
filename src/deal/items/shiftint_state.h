// The shifting-interest state of a collateral group: the fraction of its prepayments that its
// senior classes take this payment-rule pass, how the fraction stood at the latest step of the
// SHIFT% schedule, what the REDUCE_WHEN test last said, and the step-down a user gives by
// period in place of the schedule. symbols/collateral/shiftint_fraction.h computes and resets
// it.
#pragma once

#include <cstdint>
#include <vector>

// The last REDUCE_WHEN outcome of a group: failed, passed, not tested in this pass.
enum : uint8_t {
  CMO_SHIFT_TEST_FAILED = 0,
  CMO_SHIFT_TEST_PASSED = 1,
  CMO_SHIFT_NOT_TESTED = 2,
};

struct cmo_shiftint_state {
  double frac = 1.0;          // current fraction (1.0 = 100%)
  double prior_end = 1.0;     // the fraction as it stood at the latest schedule date
  uint8_t last_test = CMO_SHIFT_NOT_TESTED;
  uint8_t stuck = 0;          // a sticky test stopped testing until the next schedule step
  uint8_t computed = 0;       // the fraction of the current pass is computed
  // The state a run starts from when the group is given one: an initial fraction of 0 or more
  // (below 0: none), with its prior-end fraction and stuck switch.
  double init_frac = -1.0;
  double init_prior_end = 1.0;
  uint8_t init_stuck = 0;
  // A user's step-down in percent by period, read up to its last period (empty: none).
  std::vector<double> user_stepdown;
  int32_t user_stepdown_last = 0;
};
