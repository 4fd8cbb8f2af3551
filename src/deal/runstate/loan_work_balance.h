// The non-principal parts of a loan's balance as its work record carries them: the two
// defaulted-balance amounts (unless the record leaves them out of the balance) and, for a loan
// whose forbearance is a non-principal balance, the forborne amount carried outside the balance
// with its defaulted part (the calculator's third forbearance amount, w_cb_amt[2] and
// w_cb_def[2]). The loan symbols add them to the performing balance, the redemption of a pool
// to the current one.
#pragma once

#include "deal/runstate/loan_work.h"

// The defaulted-balance amounts as the calculator's pipeline holds them: the defaulted balance
// awaiting liquidation and the delinquent principal of the delinquency transition, the parts
// that the period's balance vector carries beyond the performing balance. A swap asset reports
// no pipeline, so its record leaves them out. Kept at each hand-over to the loan callback and at
// each period's end, where the symbols and the payment-by-payment engine read them.
inline void cm_work_keep_def_bal(mb_work_fixed &w) {
  w.w_def_bal[0] = w.w_pipe_def;
  w.w_def_bal[1] = w.w_pipe_def2;
  w.w_def_leave_out = w.w_swap_flag == 1 ? 1 : 0;
}

inline double cm_work_nonpbal(const mb_work_fixed &w) {
  double v = 0.0;
  if (w.w_def_leave_out != 1) v += w.w_def_bal[0] + w.w_def_bal[1];
  if (w.w_forb_as_nonpbal) v += w.w_cb_amt[2] + w.w_cb_def[2];
  return v;
}
