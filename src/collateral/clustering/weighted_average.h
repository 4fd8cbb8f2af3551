// The weighted averaging that turns a filled pool cluster accumulator
// (collateral/clustering/pool_accumulator.h) into the fields of one representative pool: a
// fresh pool record whose internal block is the shared not-set-up block.
//
// With W the summed balance weight (0 below 0.0005 in absolute value), the representative gets
// always: the current balance W, the summed original balance and current payment, the first
// member's category, agency, cash-flow type, group, payment kind, BALLOON IO mark, coupon type,
// day-count and business-day codes and pool-type name, its pool number when the
// cluster has one member (or the closing-schedule case is 2; else "000000"), the amortisation
// type when no member's differed (or it is 2, or there is one member). With W not 0 also: terms,
// ages and delay days as rounded quotients (int_dbldiv) of their sums by W, the balloon (not
// above age plus remaining term when the sums allow it), the graduation term and numbers, the
// principal and interest percentages, the two fee fields (interest-weighted when the interest
// percentage is positive), the initial periodic cap, the net coupon, the factors, each LTV over
// the members that have one, the XRS fractions and the prepayment histories; the ARM steps
// follow collateral/clustering/arm_sums.h. With W 0 both
// percentages are 100 when a member had principal. A representative of credit default swaps
// gets a servicing record that references the representative itself, whole, unless the
// averaging gave it a reference.
#pragma once

#include <cstdint>

#include "collateral/clustering/pool_accumulator.h"

// Fills `rep` from `acc`; returns the accumulator's member count.
int32_t cm_cluster_waccum(cmop deal, pclp acc, pool *rep);
