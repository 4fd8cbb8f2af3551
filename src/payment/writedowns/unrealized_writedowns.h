// A tranche's accumulated unrealized writedown and its implied writedown, summed from its blocks
// by the links' principal shares. The deal model keeps no tranche whose writedowns another
// tranche takes (a referenced tranche, in this deal or a child deal), so every tranche shows its
// own blocks'.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// Reasons of the writedown queries: 1 never has an unrealized writedown; 4 takes the blocks'
// reason-4 amounts (of blocks not left out of them, unless forced); the others (16 the posting's)
// the plain amounts.
enum : int32_t {
  CMO_UWD_REASON_NONE = 1,
  CMO_UWD_REASON_4 = 4,
  CMO_UWD_REASON_POSTING = 16,
};

// 1 when the tranche is flagged as without writedowns and support.
int cm_tranche_no_support(const tranche *t);

// The tranche's accumulated unrealized writedown for the reason (alternative amounts with
// `alt`); 0 for reason 1 and for a tranche without support.
double cm_get_unrealized_writedownaccum(cmop deal, trp tranche, int32_t reason, int32_t alt,
                                        int32_t force);

// The tranche's implied writedown: 0 for a tranche without support and outside payment-rule
// periods.
double cmo_get_implied_writedown(cmop deal, trp tranche, int32_t reason, int32_t alt);
