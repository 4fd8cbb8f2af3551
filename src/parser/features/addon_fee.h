// The add-on fee of a loan: the loan's additional servicing fees (its own master servicing and
// trustee fees, and those of its group when the deal passes them to loans) are taken off the
// loan's coupon and carried as servicing fee. The collateral line applies it once a line is
// complete; the update-file writers put it back before writing a loan and take it off again after.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Directions of cm_pars_adjust_pi_addonfee.
constexpr int CMO_ADDONFEE_APPLY = 0; // coupon - fee, servicing fees + fee
constexpr int CMO_ADDONFEE_UNDO = 1;  // coupon + fee, servicing fees - fee

// Moves `fee` (percent) between the coupon and the servicing fees (both servicing-fee fields, and
// the servicing rate of the loan-engine work record when the loan has one). Before either
// direction an unset servicing fee and an unset coupon are made concrete: their formula's value
// now when the servicing record holds one, else 0. So applying and then undoing gives back the
// values, with unset values as their concrete ones.
void cm_pars_adjust_pi_addonfee(cmop deal, pool *pip, double fee, int undo);
