// Setting the deal clock up and moving it: the absolute clock information of the deal (defaults,
// anchor, update-file and collateral offsets), the collateral clock, the clocks of blocks and
// tranches, the settlement clock, the clock's settlement, first-period and next-period states,
// and the termination and reinvestment end dates with their hand-over to linked deals.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char *const kDealPaysBeforeCollat;

// Sets up the deal clock's absolute information. Defaults: months per period at least 1, FREQ at
// least 1, the primary segment starting at period 1, the clock-information kind DEFAULT when no
// DEAL_CLOCK_INFO set one. The first pay date is DEAL_FIRSTPAY_DATE, else the first block's NEXT
// date, else the deal's first pay date as already set; it becomes the anchor (period 1) and sets
// the deal pay day when none is set, and the primary's first pay-rule period defaults to it.
// The pay-rule frequencies (first segment, last segment, largest) follow from the segments. The
// collateral pay day defaults to the day of the collateral's first pay date, else 1; the
// collateral offset makes the collateral's first pay date and the deal's first pay date meet in
// one CDU month. A deal whose first pay date comes before the collateral payment it distributes
// (an earlier month, or the same month with a later collateral pay day) raises
// "bad DEAL_CLOCK: deal pays before collat pays". Without any first pay date the anchor stays
// unknown. The trailing argument is not read.
void cm_setup_deal_abs_clock_info(cmop deal, int32_t unused = 0);

// The first pay date the clock set-up would anchor the deal on by now: DEAL_FIRSTPAY_DATE, else
// the first block's NEXT date, else the deal's first pay date; 0 or less while none is known.
int32_t cm_deal_clock_first_paydate(cmop deal);

// Sets up the collateral clock: the deal pay date of the start period (collateral period 1), the
// collateral pay date of collateral period 0, the deal period of the collateral's first update
// date, the allowed extension (start period - 1 - that period), the signed months from the base
// to the latest update date, and empty caches of collateral pay and determination dates.
void cm_setup_coll_clock_info(cmop deal);

// The clock of a block: its first pay date (its NEXT date, else the deal's first pay date), its
// pay day and first pay period, and the base stage's pay day, frequency and first pay period
// where they are not set. Raises the deal's largest block pay frequency. Then the payment grids
// of its stages (clock/block_stages.h).
void cm_setup_block_abs_clock_info(cmop deal, blkp block);
// The settlement clock of a block for the settlement date: the settlement period (of the first
// deal pay date after it), the block's pay date of that period (not before its first pay date),
// the calendar days from settlement to it, and the days of its accrual period and of the part
// accrued at settlement by the block's day count. The trailing argument is not read.
void cm_setup_block_settle_clock_info(cmop deal, blkp block, int32_t settle_date,
                                      int32_t unused = 0);
// The settlement clock of a tranche from its first block (looked up by number in the deal's
// block list when the link holds none); a tranche without blocks counts the calendar days from
// the deal's settlement date to the deal's next pay date. Its cash-flow periods run from its
// settlement period to the deal's end period; its maturity count reaches the period of its legal
// maturity when it has one.
void cm_setup_tr_settle_clock_info(cmop deal, trp tranche);

// After a settlement-date change: the settlement period, the base update date (the CDU date of
// the last deal pay date on or before settlement, never after the latest update date), the start
// period (the one after the base update) with the index start period that follows it, the
// collateral clock and the termination period.
void cm_reset_settle_info(cmop deal);

// The period of the clock's settlement state, the base the known periods end at: the start
// period minus 1 when the collateral lags behind the deal (the collateral lag, start period - 1
// - the collateral's first period, is negative), else the collateral's first period.
int32_t cm_settlement_state_per(const cmo *deal);
// The settlement state of the clock: curper = cm_settlement_state_per, curdate its pay date.
void cm_date0(cmop deal);
// The first period of the run: curper = startper, curdate = its deal pay date.
void cm_date1(cmop deal);
// One period on: curper + 1 and curdate moved by the months per period, taking the deal clock's
// pay day of the new period when either pay-day flag is set (else keeping its day, lowered to
// the month's length).
void cm_next_month(cmop deal);

// Recomputes the termination period from the termination date (0 without a date) and keeps the
// first termination period set.
void cm_recalc_deal_terminate_info(cmop deal);
// Sets the termination date, recomputes the termination information, records whether the request
// came from the caller's optional-redemption callback, and passes the date and the
// termination-balance flag to the deal's child deals. Returns 1 when the date changed.
int32_t cm_set_deal_terminate_date(cmop deal, int32_t date, int32_t from_callback);
// Sets the reinvestment end date and passes it to the child deals; 1 when it changed.
int32_t cm_set_deal_reinv_end_date(cmop deal, int32_t date);
