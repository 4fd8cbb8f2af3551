// The interest state of a block for a period: what the interest step, the start-of-period reset
// and the earnings of a block keep on it (the periods of the last computations, the days of
// accrual, the balance interest ran on, the rate-reset split and the period amounts beside the
// interest paid and due, which the block record holds itself). The block record takes this
// record as a base, so that the fields read as the block's own.
#pragma once

#include <cstdint>

// A rate reset inside the accrual period of a block that floats with reset dates.
struct cmo_rate_reset {
  int32_t rr_anchor_date = 0; // yyyymmdd the reset grid counts from
  int32_t rr_period = 0;      // the period the record was set up for
  int32_t rr_reset_date = 0;  // yyyymmdd of the reset inside the period; 0 none
  int32_t rr_days_before = 0; // accrual days before the reset
  int32_t rr_days_after = 0;  // and after it
  int32_t rr_days_old = 0;    // days taken at the old rate
  double rr_old_rate = 0.0;   // the rate before the reset
};

// Association states of a block (`b_assoc_state`).
enum : uint8_t {
  CMO_ASSOC_PLAIN = 0,     // the block takes part in the deal as usual
  CMO_ASSOC_WATCHED = 1,   // it leaves the deal once its group's associated groups pay down
  CMO_ASSOC_PAID_DOWN = 2, // they have: the block earns nothing and carries no balance
};

// A period whose earnings are being computed (`b_int_per`).
constexpr int32_t CMO_INT_PER_COMPUTING = 9999;

struct cmo_block_interest {
  int32_t b_int_per = 0;     // period of the last earnings computation; 9999 computing now
  uint8_t b_coupon_paid = 0; // a pay: COUPON paid the block this period
  int32_t b_cpcap_per = 0;   // period of the last coupon-cap computation
  int32_t b_ndays_accrue = 0; // days of accrual of the period
  int32_t b_ndays_preset = 0; // preset days of accrual that replace the count while positive
  int32_t b_std_days = 0;    // days of the period when it is a standard period, else 0
  uint8_t b_irregular_per = 0; // the period is not a regular period of the block
  uint8_t b_accrual_skipped = 0; // no accrual this period (before the stage's first pay period)
  int32_t b_accr_start_date = 0; // an accrual start fixed for the block, yyyymmdd; 0 none
  uint8_t b_stage_bizday = 0; // the accrual takes the current stage's business day
  uint8_t b_nominal_rule = 0; // set while the accrual is recounted for a terminate extension
  int32_t b_extend_at_terminate = 0; // the accrual extends to the deal's terminate date
  uint8_t b_nominal_pers = 0; // deal periods in the block's nominal pay period
  cmo_rate_reset b_rate_reset; // the rate-reset split of the period (floats with reset dates)
  double b_beg_accr_bal = 0.0;  // the interest-bearing balance as the interest step took it
  double b_int_raw = 0.0;       // the period's interest before the deal's interest limit
  double b_int_reset_diff = 0.0; // interest at the old rate for the whole period minus the split
  double b_intshort_capamt = 0.0; // the period's interest rescaled to the INTSHORT_CAP rate
  double b_int_aux = 0.0;       // auxiliary interest amount of the period
  double b_balred_int_accum = 0.0;  // interest accrued on the non-paying reduced balance, unpaid
  double b_balred_int_at_calc = 0.0; // that amount as it stood at the period's earnings
  uint8_t b_int_not_drawn = 0;    // a bond block whose interest is not drawn from the account
  uint8_t b_pseudo_int_drawn = 0; // a pseudo block whose interest is drawn from the account
  uint8_t b_excl_optimal = 0;     // a bond block left out of the bonds' optimal interest
  uint8_t b_assoc_state = CMO_ASSOC_PLAIN;
  int32_t b_paydate = 0; // the block's pay date in the current month, yyyymmdd
  int32_t b_credit_mat_per = 0;   // a credit maturity period; 0 none
  uint8_t b_credit_mat_flags = 0; // bit value 2: the accumulated writedown keeps the block alive
  // What the coupon computation leaves on the block.
  uint8_t b_capped = 0;   // a cap bound the coupon
  uint8_t b_floored = 0;  // a floor bound the coupon (both set when they crossed)
  uint8_t b_coupon_dep = 0; // its formula read: 2 dynamic (performance) values, 1 block values
  double b_stated_coupon = 0.0; // a coupon stated for the block; positive: dependence not tracked
  double b_cap_coupon = 0.0; // the COUPONCAP rate restated on the block's own day basis
  int32_t b_idx_month = 0;   // yyyymm01 whose index value the coupon set-up used; 0 none
};
