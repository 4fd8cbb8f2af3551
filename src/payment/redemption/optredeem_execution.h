// Carrying out an optional redemption in the current period: the exercise bookkeeping, the price,
// the deposit of the proceeds into the targeted collateral groups and the deal's collection
// account, and the removal of the redeemed collateral from the current and later periods.
#pragma once

#include <cstdint>

#include "deal/items/optredeem.h"
#include "deal/record/deal.h"

struct group;
struct mb;

// Executes the redemption: dates, price, deposit, distribution; in the regular phase the
// principal-loss shortfalls are recomputed and the tranches paid (nonzero ends the period).
int32_t cm_execute_optredeem(cmop deal, optrp o, int32_t before);

// The price of the period: price_p_paid, price_i_paid and price_fee_paid from the formulas (the
// principal of an AS_TERMINATION redemption comes from the pools, so its PRICE_P counts 0).
void cm_calc_optredeem_price(cmop deal, optrp o);

// Deposits the price into the targeted groups (or, for tranche targets, straight into the
// collection account) and removes the redeemed collateral from the later periods.
void cm_optredeem_target(cmop deal, optrp o);

// Clears the group's balance items and bond value of the period.
void cm_optredeem_zero_out_group_vects_per(cmop deal, optrp o, group *g, mb *block, int32_t period);

// The subset groups whose constituent groups are all redeemed: cleaned in `clean_only` mode,
// else redeemed like a target group.
void cm_optredeem_redeem_subset_groups(cmop deal, optrp o, int32_t period, int32_t clean_only);

// Resets the collateral define-variables of redeemed groups for the periods first to last.
void cm_optredeem_zero_out_collat_symvars(cmop deal, optrp o, int32_t first, int32_t last);

// The termination value of the group's collateral, pool by pool; `accrued` (may be NULL) gets
// the accrued interest collected.
double cm_optredeem_group_as_termination(cmop deal, optrp o, group *g, double *accrued);
