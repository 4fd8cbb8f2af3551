// Moving the blocks' period amounts onto their tranches: each tranche's principal, interest and
// balance summed from its block links by their shares, its active periods, the deal balance
// summed from the blocks, and the blocks' accruing balances.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// " For deal %.200s tranche %.200s is paying after balance paid down (bal %f, int %f) at %ld."
// and its two endings, for a tranche without and with PAID_DOWN_WHEN.
extern const char CMO_MSG_PAYING_AFTER_PAIDDOWN[];
extern const char CMO_MSG_NEED_PAID_DOWN_WHEN[];
extern const char CMO_MSG_HAS_PAID_DOWN_WHEN[];

// The block of a tranche's block link: the link's record, else the block of its number (a bad
// number raises the block error; NULL when it returns).
blkp cm_link_block(cmop deal, const trblk *link);

// The last active period of a tranche that holds a balance: the next period while the run goes
// on and its collateral is not paid down (the store keeps it live), else curper.
int32_t cm_open_until(cmop deal, int32_t collat_paiddown);

// A tranche paid principal in curper: its last principal period, and its first when it had none.
void cm_mark_principal_per(cmop deal, trp tranche);

// The tranche's balance at the start of the run: its blocks' run-start balances by the links'
// principal shares.
double cm_tranche_start_bal(cmop deal, const tranche *tranche);

// The error-check level the posting's paid-down consistency checks need: MODERATE, or EXTENDED
// with the deal's level shift.
int32_t cm_posting_check_grade(cmop deal);

// Sums the tranche's blocks into t_prin, t_int and t_bal (each block's interest paid, principal
// paid and balance times the link's shares, negated for a negated link; notional blocks of a
// partly notional tranche add no balance), moves its active periods to curper when it has
// flows, and adds the balance of blocks that count toward the deal balance to *dealbal (the
// NO_SUPPORT_BALANCE part also to *dealbal2) when they are given.
void cm_map_block_to_tranche(cmop deal, trp tranche, double *dealbal, double *dealbal2);

// Maps every tranche with blocks (not collateral or hedge tranches), after bringing each
// tranche's active periods back to curper; checks that a tranche that started the run paid down
// is not paid again (a graded check) and keeps the deal balances in the posting fields.
void cm_map_blocks_to_tranches(cmop deal, int32_t);

// Refreshes the accruing balance of every block that has not left the deal with its
// associated groups: its balance, or its notional balance for a block with a notional coupon
// balance; a negative interest-step balance (b_beg_accr_bal) takes it.
void cm_update_notional_blkbals(cmop deal);
