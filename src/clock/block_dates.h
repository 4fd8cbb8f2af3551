// A block's dates on the deal clock: the block's pay day of a period, its nominal pay periods
// and the periods it pays interest in, its next and previous interest pay dates, the accrual
// start and index-need date of a pay date, and its business-day-adjusted pay date in a month.
// Each reads the terms of the stage in force at the date it asks about, looked up in the run's
// stage lists (cm_block_stage_in_force, clock/block_stages.h), so that a WHEN stage that started
// in the run moves the block's pay grid, pay day and business-day rule from its month on.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Makes a stage the block's current stage (stage, business-day record, pay frequency) for the
// life of the object and puts the previous ones back at its end.
class cm_block_stage_scope {
 public:
  cm_block_stage_scope(blkp block, stagep s);
  ~cm_block_stage_scope();
  cm_block_stage_scope(const cm_block_stage_scope &) = delete;
  cm_block_stage_scope &operator=(const cm_block_stage_scope &) = delete;

 private:
  blkp block_;
  stagep stage_;
  businessday *busday_;
  uint8_t freq_;
};

// The months between a stage's payments: its FREQ, where 0 (no FREQ given) and 1 both mean
// every period. The block's interval is no fallback: a stage FREQ may have raised it.
int32_t cm_stage_interval(const stage &s);

// The block's pay day of month in the period: the deal's pay day of the period when the block
// pays at the pay-rule dates; else the pay day of the stage in force at the period's deal pay
// date (made current for the look-up and restored), the deal's when the stage has none.
int32_t cm_get_block_paydd(cmop deal, blkp block, int32_t period);

// 1 when the period is a nominal pay period of the block: for a block that pays at the pay-rule
// dates, the deal's pay-rule test; else the period is at or after the first pay period of the
// stage in force at the period's pay date and on its pay frequency (counted from the stage's
// anchor period when it has one; a frequency below 2 pays every period).
int32_t cm_is_block_nominal_pay_per(cmop deal, blkp block, int32_t period);

// 1 when the block pays interest in the period: a nominal pay period, or, unless
// `nominal_only`, a period whose interest-pay-when condition is above 1e-5, a period whose
// deal pay date has reached the pay-every-period date (99999999: every period) or the
// closing-case paid-down date, the termination period (as set or as first set), or the
// optional-redemption period when its flags carry `optredeem_bit`. The interest dates take bit
// value 2 (blocks pay interest at the redemption); the rule expectations take bit value 1.
int32_t cm_block_pays_int_in_per(cmop deal, blkp block, int32_t period, int32_t nominal_only,
                                 int32_t optredeem_bit);
// The same coupon-period test (not nominal-only) with the INTPAY_WHEN condition always
// evaluated at the period, never read from the value cached at the start of the current period:
// for callers that ask about periods the run does not stand at, or that move `curper`
// themselves (the statistics calendar after the run, the last pay period before a redemption).
int32_t cm_block_pays_int_at(cmop deal, blkp block, int32_t period, int32_t optredeem_bit);
// Its part beyond the nominal pay periods: 1 when the INTPAY_WHEN condition evaluated at the
// period, the pay-every-period or paid-down date, the termination period or the optional
// redemption (with `optredeem_bit`) makes the period pay interest. The coupon reset grid adds
// these periods to its own.
int32_t cm_block_int_forced_at(cmop deal, blkp block, int32_t period, int32_t optredeem_bit);
// 1 when the block's INTPAY_WHEN condition evaluated at the period (the clock moved there and
// put back) is above 1e-5; 0 without a condition. Never the value cached at the start of the
// current period: a caller that moves `curper` itself, as the statistics calendar does after
// the run, would otherwise read the cache of whichever period the run stood at last.
int32_t cm_block_intpay_when_at(cmop deal, blkp block, int32_t period);
// The part of it that holds for every block alike: the pay-every-period or paid-down date, the
// termination period or the optional redemption (with `optredeem_bit`).
int32_t cm_all_blocks_int_per(cmop deal, int32_t period, int32_t optredeem_bit);
// The bits of the optional-redemption flags that make the redemption period a due period.
constexpr int32_t CMO_OPTREDEEM_DUE_BIT = 1;
constexpr int32_t CMO_OPTREDEEM_INT_BIT = 2;

// The block's next interest pay date for a deal pay date: from the date's period, the first
// period the block pays interest in, in that period's month with the block's pay day. The walk
// gives up after 1200 periods and returns the date of the last period reached. The two trailing
// arguments of the longer call forms are not read.
int32_t cmo_blk_paydate_to_int_paydate(cmop deal, blkp block, int32_t date, int32_t nominal_only,
                                       int32_t unused1 = 0, int32_t unused2 = 0);
// The same walk (nominal pay periods and the forced ones) for a caller outside the period loop,
// where no period start has cached the INTPAY_WHEN value: the condition is evaluated at every
// period of the walk, `curper` included.
int32_t cm_blk_paydate_to_int_paydate_evaluated(cmop deal, blkp block, int32_t date);
// The block's interest pay date before the pay date: the last nominal pay period before the
// date's period, in its month with the block's pay day; before the block's first pay period,
// the first pay date moved back by the block's pay frequency.
int32_t cm_blk_paydate_to_prev_int_paydate(cmop deal, blkp block, int32_t paydate);

// The accrual starts of blocks with INTPAY_WHEN, whose interest periods do not follow their pay
// grid: at the end of each period every such block that paid interest in it (on its grid or by
// its condition) starts its next accrual at the period's pay date (`b_accr_start_date`), so that
// a later payment does not count the days of an earlier one again. A run starts them unset.
void cm_move_intpay_when_accr_starts(cmop deal);
void cm_reset_intpay_when_accr_starts(cmop deal);

// The accrual start of the block's interest period that ends at the pay date: the dated date for
// the first period (when the block has one), else the previous interest pay date, moved back by
// the delay in calendar days for a delayed block. With `bd_adjusted` the start is adjusted by the
// accrual convention written after DELAY n (delayed blocks) or by the business-day record of the
// block's current stage; with `with_stage` that stage is the one in force at the previous pay
// date, made current for the adjustment and restored.
int32_t cm_blk_paydate_to_accr_start_date(cmop deal, blkp block, int32_t paydate,
                                          int32_t bd_adjusted, int32_t with_stage);
// The date the block's index must be known for the pay date: the accrual start (with the two
// flags as in cm_blk_paydate_to_accr_start_date) moved back by IDX_DEAL_OFFSET - 1 months of the
// segment in force for the pay date's period. The trailing argument is not read.
int32_t cm_blk_paydate_to_idx_need_date(cmop deal, blkp block, int32_t paydate,
                                        int32_t bd_adjusted, int32_t with_stage,
                                        int32_t unused = 0);
// Sets the clock's index-need dates for the block's pay date in the month of `date`: the need
// date of that pay date, and in a deal with index lags on a grid of several months also the need
// date of the block's next interest pay date (the second need date).
void cm_set_blk_idx_need_dates(cmop deal, blkp block, int32_t date);
// The period whose index the block needs at the current clock: for a monthly block past its
// first pay period in a deal whose last pay-rule frequency is below 2, curper - the block's reset
// offset - IDX_DEAL_OFFSET + 1; otherwise the period of the index-need date of curdate.
int32_t cm_blk_curdate_to_idx_need_curper(cmop deal, blkp block);

// The block's pay date in the month of the date: the block's pay day of that month's period,
// adjusted (with the stage in force made current) by the stage's business-day record when its
// method is above NONE or the day is 29 or later, under the deal's forced settings.
int32_t cmo_blk_date_to_bd_adj_paydate(cmop deal, blkp block, int32_t date);

// The date adjusted by the business-day rule of the block's stage in force at the date (made
// current for the adjustment and put back after it) when its convention is above NONE or the
// day is 29 or later, under the deal's forced settings; else the date.
int32_t cm_adjust_block_bday(cmop deal, blkp block, int32_t date);
