// What the period's excess-subordination pass leaves on a class: the amount it collected, its
// state in the pass, and for a member of a combined class the target and cash it hands to the
// combined class.
#pragma once

#include <cstdint>

// class_excess_sub_state.
enum : int8_t {
  CMO_EXCESS_SUB_NONE = 0,
  CMO_EXCESS_SUB_BELOW = 1,     // below a class that collected excess subordination
  CMO_EXCESS_SUB_COLLECTED = 2, // the class collected excess subordination itself
};

struct cmo_class_excess_sub {
  double class_excess_sub_amt = 0.0;
  int8_t class_excess_sub_state = CMO_EXCESS_SUB_NONE;
  uint8_t class_excess_sub_mark = 0; // its principal allocation was lowered by the pass
  double class_excess_sub_target = 0.0; // remaining target of a combined-class member
  double class_excess_sub_cash = 0.0;   // remaining cash of a combined-class member
};
