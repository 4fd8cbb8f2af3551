// Block coupons with caps and floors: the raw coupon of a block's stage (a fixed rate, an index
// rate times a multiplier plus a margin with a cap and a floor on the index, or a
// COUPON_FORMULA), the caps and floors on it (the stage's ceiling and floor, or a dated
// cap/floor schedule with periodic caps and limits relative to the previous coupon), the coupon
// known at a date, the coupon in force in the current period, and the interest at a block's
// COUPONCAP (a coupon or an amount) with the coupon-cap shortfall.
//
// Every formula evaluated here runs with the dependence tracking: the block's earnings of the
// period count as being computed (a formula asking for them is refused as recursive), and what
// the formula read (dynamic values, block values) is recorded in b_coupon_dep. An error raised in
// a formula leaves the deal and the block as they were before the call and passes on to the
// caller's handler.
//
// Field readings: the coupon given is blk_origcpn, the coupon of the period blk_curcpn, the
// coupon of the last reset blk_prev_cpn, the given first-period coupon blk_init_cpn (computed
// when blk_calc_cpn is set), a cap/floor schedule entry's periodic cap its RESET value, the
// COUPONCAP formula blk_cpncap_expr (an amount with blk_cpncap_amount), its day count
// blk_cpncap_daycount and business-day method blk_cpncap_busday, the reported coupon
// blk_cdu_coupon for the month of blk_cdu_idx_date, the deal's update state clock.has_cdu_files,
// the formula context the index sub-series, tranche name and block of the formula parse context.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The cap switch of the caller's ocmo_ignore_capflrs.
enum : int32_t {
  CMO_CAPFLRS_APPLY = 0,
  CMO_CAPFLRS_IGNORE_ALL = 1,
  CMO_CAPFLRS_IGNORE_CAPS = 2,
  CMO_CAPFLRS_IGNORE_FLOORS = 3,
};

// The raw coupon of the stage in force at curdate, with the caller's need dates (the stage is
// made current for the call and put back). A COUPON_FORMULA runs in the block's formula context
// (sub-name "RDELAY" with a payment delay, else "0DELAY"); before the run's first period a
// coupon an update file reported for the need date's month stands in for it. `track` nonzero
// records the formula's dependence in b_coupon_dep.
double cm_get_coupon_val(cmop deal, blkp block, int32_t track);

// The coupon after caps and floors; `known` nonzero applies all of them whatever the cap switch.
// A fixed-rate block's coupon is returned unchanged. A cap that binds sets b_capped, a floor
// b_floored (both when they crossed); neither is cleared here.
double proceed_caps(cmop deal, blkp block, double previous, double coupon, int32_t known);

// The entry of the block's dated cap/floor schedule in force at the date (0 when none is);
// *has_periodic is set when an entry walked has a periodic cap above 0.
int32_t get_capper(blkp block, int32_t date, int32_t *has_periodic);

// The coupon at the block's pay date of the current month: the need dates of that pay date are
// set for the call and put back; with caps the result goes through proceed_caps against the
// coupon of the period.
double cm_get_coupon_val_adj_idx_date(cmop deal, blkp block, int32_t with_caps);

// The capped coupon as of period k (need date and current date moved to period k for the call).
double cm_get_block_coupon_per(cmop deal, blkp block, int32_t k);

// The first period on the block's reset grid: its first pay period plus the reset spacing (FLOAT
// RESET, else the stage's FREQ) plus its FLOAT RESET OFFSET.
int32_t cm_block_first_reset_per(blkp block);

// Nonzero when period p resets the block's coupon: a period on its reset grid, or one in which
// the block must pay interest whatever its grid says (its INTPAY_WHEN condition evaluated at p,
// the deal's interest-all date, termination, an optional redemption that pays interest).
int32_t cm_is_block_reset_per(cmop deal, blkp block, int32_t p);

// The coupon of the current period: kept between resets, recomputed at resets (force nonzero:
// recomputed whatever the reset grid says). The first pay periods of a stage keep the block's
// given first coupon unless it is computed. A block floating with reset dates resets in a
// period whose accrual holds a reset date (the accrual is counted again when its rate-reset
// record is of another period).
double cmo_get_block_coupon(cmop deal, blkp block, int32_t force);

// The period's amount at the block's COUPONCAP (0 without one). An amount COUPONCAP is its
// formula's value at the pay date's need dates. A coupon COUPONCAP is the interest the block
// earns at that coupon (its formula evaluated as the block's coupon formula at the pay date's
// need dates) over the days counted by the COUPONCAP's day count, without business-day rule and
// stages when the COUPONCAP has no business-day method. Either way b_cap_coupon gets the cap
// restated as a coupon on the block's own day basis (0 when the block accrues no days). The
// block's coupon set-up is put back on every way out.
double cm_calc_block_couponcap(cmop deal, blkp block);

// The coupon-cap shortfall of the period (blk_cpncap_short): interest of the period
// (blk_period_int) above the COUPONCAP amount, 0 when not above 0.005 or when the block is paid
// down; the part to accumulate (blk_cur_shortfall of kind COUPONCAP) is 0 when the deal ignores
// accumulated coupon-cap shortfalls. b_cpcap_per records the period.
void cm_calc_block_shortfall_couponcap(cmop deal, blkp block);

// Moves the deal's index need dates (and the index period) to the block's pay date in the
// current month for as long as it lives, so that a formula of the block reads its index values
// as the block's coupon does: the first date when the deal's blocks pay less often than monthly
// or accrue over more than a month, the block has not made its first payment yet, or a caller's
// index forecast was copied into the deal; the second, the need date of the block's
// next interest pay date, when the deal uses index lags on such blocks. They are put back on
// every way out.
struct cmo_block_need_dates {
  cmo_block_need_dates(cmop deal, blkp block);
  ~cmo_block_need_dates();
  cmo_block_need_dates(const cmo_block_need_dates &) = delete;
  cmo_block_need_dates &operator=(const cmo_block_need_dates &) = delete;

private:
  cmop deal;
  int32_t date, date2;
};

// Installs the known coupon at a date (cm_get_block_known_coupon) as the deal layer's service.
void cm_install_block_coupons();
