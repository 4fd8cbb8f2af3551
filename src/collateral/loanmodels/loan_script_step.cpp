// The prepayment-script step (code 8): the deal's PREPAY script sets the loan's rates for the
// period, at set-up and in each period of a loan whose prepayment mode is the script mode.
#include "collateral/loanmodels/loan_steps.h"
#include "symbols/scripts/script_prepay.h"

// The deal carries no script speed of its own, so the loan keeps its prepayment speed and the
// script scales the loan's base assumption.
int32_t cm_loan_cb_prepayscript(loan_call &c) {
  cm_eval_prepayscript(c.deal, nullptr, c.pip, c.block);
  return 0;
}
