// The run's sums of the expenses paid from the collection account: the deal's total, its amount
// per period and each group's two totals (both grow by every payment of a group-level expense).
// The run initialisation clears them; the expense payments add to them.
#pragma once

#include <vector>

struct cmo_expense_run {
  double cmo_exp_paid = 0.0;             // paid from the collection account in the run
  std::vector<double> cmo_exp_paid_v;    // by period
  std::vector<double> grp_exp_paid;      // by group number
  std::vector<double> grp_exp_paid2;     // by group number
};
