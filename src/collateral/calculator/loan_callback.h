// The per-period loan callback of the calculator: the point through which the loan-level
// models see and steer a loan while it is projected. A block carries the callback and its two
// context values (the deal and the pool record); the work record copies them at set-up, and
// the calculator raises the callback with a call code at fixed points of the set-up and of
// every period.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct mb_work;
struct pool;

// The call codes, by where the calculator raises them.
enum : int32_t {
  CMBS_CB_SETUP = 0,        // end of the set-up: forbearance and modes of the loan
  CMBS_CB_DRAW = 3,         // draw mode: the gross prepayment rate and the draw rate
  CMBS_CB_PER_START = 1,    // period start; a nonzero result r ends the period with r - 1
  CMBS_CB_RATES = 2,        // the callback sets the period's rates
  CMBS_CB_GROSS_RATE = 4,   // the gross rate was set
  CMBS_CB_SERV_RATE = 5,    // the servicing rate was set
  CMBS_CB_BALLOON = 6,      // balloon: the extension fraction
  CMBS_CB_EXTENSION = 7,    // the balloon was extended
  CMBS_CB_SCRIPT = 8,       // prepayment script: the model sets the period's rate
  CMBS_CB_HOST = 9,         // the host governs the period's prepayment
  CMBS_CB_PRP_LIMIT = 11,   // prepayment limits: a floor of the balance, then a cap
  CMBS_CB_PER_END = 13,     // period end
  CMBS_CB_CURPMT = 15,      // amortisation type 6: the callback sets the payment
  CMBS_CB_AMORT = 16,       // amortisation type 7: the callback sets the principal payment
  CMBS_CB_REVERSE_PMT = 24, // amortisation type 12: the callback sets the payment
  CMBS_CB_PAY_RESET = 23,   // an adjustable or graduated payment resets
  CMBS_CB_RATE_FRAC = 19,   // rate fraction of the period
  CMBS_CB_AFTER_SCHED = 20, // after scheduled principal: amounts that leave the balance
  CMBS_CB_ADDL_PMT = 21,    // after the prepayment rate: an additional payment
  CMBS_CB_TRANSITION_DONE = 22, // the period's delinquency-transition amounts are known
  CMBS_CB_REVISE = 25,      // after the prepaid amount of a defaulting loan: revised amounts
  CMBS_CB_FORB_RECOV = 26,  // forbearance leaves the loan: the recovery fraction of each event
  CMBS_CB_TRANSITION = 28,  // a transition rate above 0; a nonzero result: no transition
  CMBS_CB_DEFAULT_RATE = 29, // the period's default rate in and out (w_cb_flags bit 8)
  CMBS_CB_FEE_BAL = 30,     // after the prepayment treatment of a loan with a fee balance
  CMBS_CB_END_HOOK = 27,    // asked for at the period start: raised on every return
};

// The callback the deal installs in a block whose pool needs the loan-level models (built in
// collateral/loanmodels/).
int32_t cm_mb_user_1per_fcn(cmop deal, pool *pip, mb *block, int32_t code, double *value,
                            int32_t zero);

// Hands the loan's state to its loan-level model record (w_wadp; nothing without one), at
// set-up and before each period's start: the balance, the pipeline with the transition's
// delinquent principal and the forbearance taken out of the balance (0 for a swap asset), the
// forbearance amounts of the parts switched on and their total, the performing fraction, and
// whether the first coupon reset of an adjustable loan falls in the coming period; the period's
// adjustment amounts are cleared and the forborne base of their recoveries follows the balance.
void cmbs_hand_state_to_model(mb_work *w);

// Raises the work record's callback with `code` and `value`; returns its result, or 0 when no
// callback is installed.
int32_t cmbs_raise_cb(mb *block, const mb_work *w, int32_t code, double *value);
