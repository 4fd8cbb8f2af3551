// Seams of the period services that other parts of the engine build: the blocks' per-period
// flags and the interest to blocks. Each raises "<what> <name> is not supported yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Sets every block's per-period flags at period start. The seam returns for a deal with nothing
// to reset (no block carries period amounts; no IRR, credit, expense or hedge records).
void cm_init_block_flags(cmop deal);
// Pays the period's interest to the blocks (in a non-payment month only to off-frequency blocks).
void pay_blocks_int(cmop deal, int32_t non_payment_month);
