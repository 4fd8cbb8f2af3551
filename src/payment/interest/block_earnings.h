// The days of a block's accrual period and the interest a block earns in a period: the balance
// it accrues on, the formula by day count, the deal's interest limit and the recording of the
// period's interest on the block; also the interest of an IRR pseudo block.
//
// Field readings: the block's coupon is blk_curcpn, the coupon given blk_origcpn, the coupon
// before a reset blk_prev_cpn, the period's interest blk_period_int, the interest-bearing balance
// blk_accr_bal, the NOTIONAL WITH kind blk_notional and the COUPON_BAL kind blk_cpnbal_notional;
// the deal's interest limit is blocks.cmo_no_neg_mode, the funds left for FROM BOND_VALUE and
// FROM ACCRUAL the rule run's cmo_bv and cmo_accrual.
#pragma once

#include <cstdint>

#include "deal/items/irr_records.h"
#include "deal/record/deal.h"
#include "util/business_days.h"

// The block's day-count code for the period: the entry of a VECTOR setting (the last one beyond
// its end, 0 for a negative period), else the single code; 0 without a day-count setting.
int32_t cm_block_daycount_code(const block *b, int32_t period);

// The mode of cm_count_block_ndays_accrue_int that only sets up the rate-reset split.
constexpr int32_t CMO_ACCRUAL_RESET_ONLY = 99;

// Days of the block's accrual period that ends at its pay date in the month of `date`, counted
// by `code` (the block's own day count when 0). `bizday` NULL takes the business-day rule of the
// block's stage in force at each end. A nonzero `mode` also sets b_irregular_per and b_std_days
// (mode 99 leaves them alone) and sets up the rate-reset split of a block floating with reset
// dates (cm_setup_block_int_reset_addl_info).
int32_t cm_count_block_ndays_accrue_int(cmop deal, blkp block, int32_t date, int32_t code,
                                        businessday *bizday, int32_t mode);

// The IRR whose block this is (its own embedded block, or the block of its pseudo tranche); NULL
// for other blocks.
cmo_irr *cm_block_irr(cmop deal, const block *b);
// A real bond block: a block of an ordinary or EXCHANGE tranche. The blocks that stand for other
// items are pseudo blocks, not bonds: the collateral's pseudo-tranche blocks, a PSEUDO_TRANCHE
// CLASS's block, the blocks of hedges and their legs, of credit enhancements, expenses and IRRs,
// and those of PSEUDO and symbol-variable tranches. Only bond blocks draw their interest from the
// collection account unasked and count in the bonds' optimal interest.
bool cm_is_bond_block(cmop deal, const block *b);

// Interest of an IRR pseudo block on the balance for the days at the block's coupon (simple, or
// compounded when the IRR compounds per annum); an IRR without its own balance mode takes its
// own balance.
double cm_irr_block_interest(cmop deal, blkp block, const cmo_irr *irr, double balance,
                             int32_t days);

// The interest the block earns this period for `days`. Mode 1 is the period's computation: once
// per period (later calls return the recorded interest; a call while it runs is the graded
// error "Recursive reference on optimalint calc (deal %s tranche %s)"), it takes the period's
// coupon, applies the deal's interest limit and records the interest on the block (adding a bond
// block's to the bonds' optimal interest). Mode 0 computes only. Mode 2 computes only, on the
// period run's one-shot balance (balred_last_x) in place of the block's, which it clears.
double cmo_earnings_on_block(cmop deal, blkp block, int32_t days, int32_t mode);
// The period's earnings of a block that pays this period (mode 1, for its accrual days), when
// the interest step has not computed them yet and the run has started; a formula or a hedge leg
// that asks for them early finds them recorded, and the interest step finds them done.
void cm_block_earnings_if_due(cmop deal, blkp block);
