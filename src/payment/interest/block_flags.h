// The blocks at the start of a period, and the collateral paid-down tests: every block's period
// amounts go to 0, its paid-down mark and days of accrual are set, blocks whose groups' associated
// groups have paid down leave the deal; the expenses' and hedge legs' period amounts are reset.
// The collateral tests say whether the collateral behind a block (or the whole deal) is paid
// down, so that the bonds are to be paid off.
//
// Field readings: the NOTIONAL WITH kind is blk_notional; the credit model is the deal's
// credit-tracking mark (hdr.credit_deal); the deal has stages when a block has NEXTSTAGE
// (blocks.cmo_has_nextstage); the accumulated writedown is blk_writedown.
#pragma once

#include <cstdint>

#include "deal/items/group_record.h"
#include "deal/record/deal.h"

// Start-of-period set-up of all blocks, IRR blocks, expenses and hedge legs.
void cm_init_block_flags(cmop deal);
// The per-period reset of one block.
void cm_init_one_block_flags(cmop deal, blkp block);
// Sets the block's days of accrual of the current period (with `set_flags` also its preset and
// skipped marks).
void cmo_init_block_ndays_accrue_int(cmop deal, blkp block, int32_t set_flags);

// 1 when a credit maturity balance keeps the block alive past the current period.
int32_t cm_extend_blk_with_cred_maturbal(cmop deal, blkp block);
// 1 when the collateral behind the block (NULL: the whole deal) is paid down.
int32_t cm_pay_tranche_collat_paiddown(cmop deal, blkp block);
// 1 when the collateral behind the block is paid down: its own groups' with independent
// collateral groups, else the whole deal's.
int32_t cm_blk_collat_paiddown(cmop deal, blkp block);
// Nonzero when the tranche is paid down by its paid-down mode (its PAID_DOWN_WHEN mode with
// `pdwhen`).
int32_t cm_tranche_paid_down(cmop deal, const tranche *t, int32_t pdwhen);
