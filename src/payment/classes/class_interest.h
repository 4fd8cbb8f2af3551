// The classes' interest to pay in a period: at the start of the main rule section every class
// gets the interest its blocks are owed, and ground classes with CALC_WDBALINT the interest on
// their written-down balance, block by block, with the compounding of their carried WDBALINT
// shortfalls.
#pragma once

#include "deal/items/classes.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

// For every class of the deal's list in order: its interest to pay is the sum of its blocks'
// interest due, then its written-down-balance interest is set up. Its principal entitlement
// (`class_alloc_princ_sum`) starts again at 0, so that the period's allocations, paybacks and
// waterfall moves give the period's figure (posted as OPTIMALPRINCIPAL, read by
// OPTIMAL_PRINCPMT and by the principal-loss split), not the run's total.
void cm_setup_class_inttopays(cmop deal);

// The class's interest due on the written-down balance: 0 and no carried WDBALINT shortfall for
// a class without CALC_WDBALINT or with subclasses; else the sum over its member blocks of the
// unit rate times the written-down amount, and by SHORTFALL_EARN_INT WDBALINT the members'
// carried shortfalls compound (TRUE) or are cleared with the class's (NO_ACCUM). A due block's
// unit rate is that of its SHORTFALL_COMPOUND_RATE formula; else its interest due over its
// interest base; else, for a block that is not notional or pays on a coupon balance, its
// earnings at its coupon on a unit balance.
void cm_setup_class_wdbal_int_topay(cmop deal, classp c);

// The interest per unit of balance that the block's SHORTFALL_COMPOUND_RATE formula gives for the
// period: the block's earnings for its accrual days on a unit balance at the formula's rate (read
// at the block's index dates; a negative rate counts as 0).
double calc_block_unit_class_int_topay(cmop deal, blkp b, exprp formula);
