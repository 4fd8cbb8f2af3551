// The saved schedule of a re-securitised pool: the child tranche's principal and interest per
// pool payment period, taken from a run of the child deal, so that later runs can drive the
// loan engine with it instead of running the child deal again.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

struct pool;

// Both vectors are filled from index 1; the counts are their last filled index (0 empty) and
// stay equal. The adder grows the vectors itself, so no caller has to size them ahead.
struct cmo_saved_child_sched {
  int32_t count = 0;
  std::vector<double> principal{0.0};
  int32_t count2 = 0;
  std::vector<double> interest{0.0};
};

// Adds one child period's amounts at the pool payment period that holds it: a pool paying less
// often than monthly carries the amounts of the months between two payments forward to the
// next payment month (the shift is (remaining term - period) rem months between payments).
// Every entry the schedule grows by starts at zero.
void cm_add_saved_child_sched_1per(cmop deal, const pool *pip, cmo_saved_child_sched &sched,
                                   int32_t period, double principal, double interest);

// Closes the schedule after the child's last period `last`: a tiny balance left at the end is
// added as principal, a lost final principal is restored, and principal is made not to end
// before interest does. `last_balance` and `last_principal` are the child tranche's balance after,
// and principal of, the last period. With `finish` 0 it only returns the saved count.
int32_t cm_setup_saved_child_schedules(cmop deal, pool *pip, cmo_saved_child_sched &sched,
                                       cmop child, int32_t last, int32_t finish,
                                       double last_balance, double last_principal);
