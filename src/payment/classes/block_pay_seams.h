// Services of the block pay actions and of the period's bond-value step that the class payments
// use and that are not built yet: paying one block one amount of one pay-what kind, the clean-up
// of leftover bond value into paying blocks, and the whole-loan reporter of suspicious amounts.
// Each raises "<service> is not supported yet".
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Pays the block up to `amount` of the pay-what kind out of the running FROM sources (`clause`
// and `blockarg` NULL outside a rule clause); returns the part of the amount left unpaid.
double pay_one_block_prap(cmop deal, const prp *clause, const prap *blockarg, blkp block,
                          double amount, int32_t paywhat);

// Pays the bond value the rules left to the blocks still paying down (`mode` 1: at the end of
// the default section).
void cm_cleanup_blocks_with_bv(cmop deal, int32_t mode);

// Reports the message as a level-10 whole-loan diagnostic by the flags (1, 2, 4) and the mode.
void test_whole_loan_if_xxxx(cmop deal, const char *message, int32_t flags, int32_t mode);
