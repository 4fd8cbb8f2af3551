// Block coupons with caps and floors: the raw coupon of a block's stage (a fixed rate, an index
// rate times a multiplier plus a margin with a cap and a floor on the index, or a
// COUPON_FORMULA), the caps and floors on it (the stage's ceiling and floor, or a dated
// cap/floor schedule with periodic caps and limits relative to the previous coupon), the coupon
// known at a date, the coupon in force in the current period, and the coupon-cap shortfall of a
// block with an amount COUPONCAP.
//
// Field readings: the coupon given is blk_origcpn, the coupon of the period blk_curcpn, the
// coupon of the last reset blk_prev_cpn, the first-period coupon blk_first_coupon (computed when
// blk_calc_cpn is set), a cap/floor schedule entry's periodic cap its RESET value.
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
// made current for the call and put back). `track` is kept for the dependence tracking of
// coupon formulas.
double cm_get_coupon_val(cmop deal, blkp block, int32_t track);

// Which limits bound a coupon: b_capped when a cap did, b_floored when a floor did (both when
// they crossed). The block record does not keep them yet; a caller that needs them asks here.
struct cmo_cap_marks {
  uint8_t b_capped = 0;
  uint8_t b_floored = 0;
};

// The coupon after caps and floors; `known` nonzero applies all of them whatever the cap switch.
// A fixed-rate block's coupon is returned unchanged. `marks` (may be NULL) learns which limits
// bound it.
double proceed_caps_marked(cmop deal, blkp block, double previous, double coupon, int32_t known,
                           cmo_cap_marks *marks);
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

// The coupon of the current period: kept between resets, recomputed at resets (force nonzero:
// recomputed whatever the reset grid says).
double cmo_get_block_coupon(cmop deal, blkp block, int32_t force);

// The period's amount at the block's COUPONCAP: an amount formula's value at the pay date's need
// dates. A coupon COUPONCAP, which needs the earnings of a block, raises
// "COUPONCAP rate of a block cmo_earnings_on_block is not supported yet".
double cm_calc_block_couponcap(cmop deal, blkp block);

// The coupon-cap shortfall of the period (blk_cpncap_short): interest of the period
// (blk_period_int) above the COUPONCAP amount, 0 when not above 0.005 or when the block is paid
// down; the part to accumulate (blk_cur_shortfall of kind COUPONCAP) is 0 when the deal ignores
// accumulated coupon-cap shortfalls.
void cm_calc_block_shortfall_couponcap(cmop deal, blkp block);

// Moves the deal's index need dates (and the index period) to the block's pay date in the
// current month for as long as it lives, so that a formula of the block reads its index values
// as the block's coupon does: the first date when the deal's blocks pay less often than monthly
// or the block has not made its first payment yet, the second, the need date of the block's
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
