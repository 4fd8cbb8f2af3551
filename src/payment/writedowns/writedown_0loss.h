// The warning for a writedown in a period without losses: a block written down (by a payment
// rule, or by a write-off) by more than the deal's WRITEDOWN_0LOSS tolerance is reported through
// the whole-loan check, unless the deal or the block is of a kind that may write down without
// collateral losses.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

struct prp;

// Checks a writedown of `amount` on the block; `rule` (NULL none) gives the line the message
// names, `from_writedown` marks a write-off (an overcollateralisation tranche's is expected), and
// `label` starts the message.
void cm_check_writedown_0loss(cmop deal, const block *b, const prp *rule, double amount,
                              int32_t from_writedown, const char *label);

// The tolerance the check holds the block to.
double cm_writedown_0loss_tolerance(cmop deal, const block *b);
