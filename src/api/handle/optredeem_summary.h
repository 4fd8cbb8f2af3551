// The optional-redemption summary of a public handle: whether the deal has optional
// redemptions, whether it has several, and the first one's record, price and kind.
#pragma once

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Copies the summary of the deal's first optional redemption into the handle:
// ocmo_optredeem_params {has one, has several}, ocmo_optredeem_recp, ocmo_optredeem_price
// (PRICE_P when it is a number, OCMO_OPTREDEEM_PRICE_IN_RUN when it is a formula of the run or
// the redemption is priced as a termination, 0 without a redemption) and ocmo_optredeem_kind.
// The optional-redemption dates and flags are released and left NULL.
void cmoi_optredeem_params(OCMO *handle, cmop deal);
// Releases the optional-redemption dates and flags.
void cmo_free_optredeem_arrays(OCMO *handle);
