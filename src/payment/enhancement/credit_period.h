// The credit enhancements' part of each period: before the collection every credit's claim
// buckets roll forward, it earns its reinvestment interest and its shadow
// block is refreshed; after the payment rules every reserve fund releases its balance above its
// cap, and the interest counted since is cleared. Credits in declaration order.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

void cm_credits_at_period_start(cmop deal);
void cm_credits_after_rules(cmop deal);

// Whether a credit enhancement of the deal covers a collateral group.
bool cm_credits_cover_groups(cmop deal);
