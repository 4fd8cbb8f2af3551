// The optional redemptions' run state of a deal copy: the stop mask that says whether payments
// go on after a redemption, the caller's requested exercise (to-do) date that falls due, the
// first dates of the run at which any redemption became redeemable, was triggered or was
// executed, the amount owed back to the holdback account that a redemption price pays first, and
// the redemption whose exercise the caller's callback is being asked about.
#pragma once

#include <cstdint>

struct cmo_optredeem;

struct cmo_optredeem_run {
  // Bit 2: payments go on after a redemption; bit 4: later periods are skipped unless bit 2
  // is set; bit 8: a redemption has ended the deal and later periods are skipped.
  int32_t optr_stop_mask = 0;
  int32_t optr_todo_pending = 0;  // some redemption holds a requested exercise date
  int32_t optr_due_collatper = 0; // collateral period and date of a to-do exercise due
  int32_t optr_due_value = 0;
  int32_t optr_first_redeemable = 0; // yyyymmdd; 0 not yet in the run
  int32_t optr_first_triggered = 0;
  int32_t optr_first_exec = 0;
  double due_acct_bal = 0.0;      // owed back to the holdback account of kind 2
  double due_acct_paid_per = 0.0; // paid back of it this period
  double due_acct_paid = 0.0;     // paid back of it since the last payment month
  const cmo_optredeem *cur_optredeem = nullptr; // the redemption the callback is asked about
};
