// The period flows and record fields of the tranches that are not collateral tranches: bond
// tranches sum their blocks by the links' shares; pseudo tranches take their flows from the
// item they stand for.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// The flows of a tranche that is not a collateral tranche, after the posting's open rule: the
// IRR tranche's from its IRR block, the expense tranche's from its expense, the SYMVAR tranche's
// cash flow from its variable; a tranche without
// flows keeps its active periods open while it holds a balance (`collat_paiddown`: its
// collateral is paid down, so it does not stay open). `cashflow` is the tranche's interest plus
// principal, updated for the pseudo tranches. True when the tranche stays open whatever its
// balance (an expense tranche).
bool cm_tranche_period_flows(cmop deal, trp tranche, int32_t collat_paiddown, double *cashflow);

// Fills the record fields of a written tranche that is not a collateral tranche beyond fields
// 0..3: the block sums of bond tranches (optimal interest, coupon-cap shortfalls, prepayment
// penalty, scheduled and unscheduled principal, accrual principal, notional and beginning
// notional balance, days accrued), the deferred claims, the coupon, the price/yield basis and
// the support percentage.
void cm_fill_bond_tranche_record(cmop deal, trp tranche, double *record);

// 1 when the block is a notional block of kind 3 of the tranche whose reference blocks all
// belong to the tranche or to none; a bad block number raises its entity error (0 then).
int cm_block_is_notional_with_block_in_same_tranche(cmop deal, blkp block, trp tranche);
