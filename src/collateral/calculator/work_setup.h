// The work-record set-up: the running state of one projection derived from its calculator
// block at the start of a run (rates per month, remaining term and horizon, coupon and
// amortisation kinds, first payment, prepayment and default modes, recovery lag and pipeline,
// adjustable-rate terms, interest already accrued by a loan paying less often than monthly).
#pragma once

#include <cstdint>

#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

// Results of cmbs_init_workp besides 0 and those of the prepayment set-up.
enum : int32_t {
  CMBS_SETUP_NO_WORK = 1,    // no work record
  CMBS_SETUP_NEG_TERM = 5,   // the remaining term is negative
  CMBS_SETUP_NO_PAYFREQ = 6, // mb_pay_freq is 0
};

// Sets the work record `w` up from `block`; raises the callback with codes 4, 5, 0, 8, 2 and
// 19 on the way. Returns 0, a result above, or the prepayment set-up's nonzero result.
int32_t cmbs_init_workp(mb *block, mb_work *w);
// Copies the adjustable-rate terms; `again` (a loan-level model's new stage) moves both reset
// counters one period on and keeps the reset bases.
void cmbs_init_workp_arm_static(mb *block, mb_work *w, int again);
// Clears the loss-side vectors over periods from..to and the work record's lag buffers.
void cmbs_init_lagged_vects(mb *block, mb_work *w, int32_t from, int32_t to);
// An annual percentage as a monthly rate, scaled by the first-period fraction in a scaled
// first period.
double cmbs_monthly_rate(const mb_work_fixed &f, double annual);
// The gross rate per month and, for a loan that bears no gross rate while optimal interest is
// computed, the monthly spread to the optimal rate; then code 4.
void cmbs_set_gross_mrate(mb *block, mb_work *w);
// At the end of a scaled first period: the standing monthly rates of a fixed or adjustable
// coupon (gross, servicing, optimal spread), cut to the first period's accrual fraction when
// they were set, go back to a whole month's for the periods after it. Other coupons set their
// rates every period.
void cmbs_end_first_period_cut(mb_work_fixed &f);
// Whether the block runs defaults, losses and recoveries: no-loss switch off and a loss set.
inline bool cmbs_losses_on(const mb *block) {
  return !block->hd.mb_noloss && block->mb_vlossprincipal;
}
// Whether the current period accrues the first-period fraction of a month (bit 1 or 2 of
// w_accr_flags in the first projected period).
inline bool cmbs_first_frac_on(const mb_work_fixed &f) {
  return (f.w_accr_flags & 3) && f.w_per < 2;
}
