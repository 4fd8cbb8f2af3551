// The two coupon kinds that state a rate other than the loan's amortising coupon. An ADDON loan
// states an add-on rate: the borrower pays the principal in equal parts plus the rate on the
// original principal every month, and the loan's coupon becomes the rate at which those level
// payments amortise the principal. An UP_FRONT_FEE loan states a fee rate and bears no coupon;
// its interest is deferred from issue. The collateral line sets them up once its positional
// fields are read; the stated rate and the kind stay on the loan-attribute record.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Fee kinds of the loan-attribute record (la_fee_kind).
constexpr uint8_t CMO_LA_FEE_ADDON = 1;
constexpr uint8_t CMO_LA_FEE_UP_FRONT = 2;

// The notional principal on which the add-on payment is solved for its coupon.
constexpr double CMO_ADDON_NOTIONAL = 100000000.0;

// ADDON: n = the original term (unset: 0), r the stated rate; the coupon becomes 1200 times the
// monthly rate at which n level payments of notional x (1/n + r/1200) retire the notional. A term
// below 1 is the rate solver's fatal "CM_CALC_POOL_RATE: bad origterm"; when that error comes
// back, or no rate solves, the coupon stays the stated rate.
void cm_setup_addon_wac(cmop deal, pool *pip);

// UP_FRONT_FEE: the coupon becomes 0; a loan without deferred-interest terms gets DEFERINT
// (REPAY INSTALLMENT_INC_SACTERM, COMPOUND FALSE, CURAMT ROLL_FROM_ISSUE).
void cm_setup_up_front_fee(cmop deal, pool *pip);
