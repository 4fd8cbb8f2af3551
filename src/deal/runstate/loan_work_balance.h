// The non-principal parts of a loan's balance as its work record carries them: the two
// defaulted-balance amounts (unless the record leaves them out of the balance) and, for a loan
// whose forbearance is a non-principal balance, the two accumulated forbearance amounts. The
// loan symbols add them to the performing balance, the redemption of a pool to the current one.
#pragma once

#include "deal/runstate/loan_work.h"

inline double cm_work_nonpbal(const mb_work_fixed &w) {
  double v = 0.0;
  if (w.w_def_leave_out != 1) v += w.w_def_bal[0] + w.w_def_bal[1];
  if (w.w_forb_as_nonpbal) v += w.w_forb_nonpbal[0] + w.w_forb_nonpbal[1];
  return v;
}
