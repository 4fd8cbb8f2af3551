// What blocks and classes expect of a payment, by the pay-what kind of the PAY clause: the
// expectation caps a payment and weighs pro-rata splits. Also the carried shortfalls a class
// pays back, the taking of a payment off a class's expectations, and the pro-rata fraction of
// the distributions.
//
// Under SUBJECT ... ENFORCE (the running rule's key 9504) a block that is not due in the period
// (not one of its interest-pay periods) expects nothing, and the class expectations that sum
// over blocks leave such blocks out.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// The pay-what kinds: codes in paywhat_list (deal/items/pay_whats.h).
enum : int32_t {
  CMO_PW_PRINCIPAL = 0,
  CMO_PW_BALANCE = 1,
  CMO_PW_INTEREST = 2,
  CMO_PW_LOSS_INTEREST = 3,
  CMO_PW_INTSHORT_LOSS = 4,
  CMO_PW_INTSHORT_NSINT_FULL = 5,
  CMO_PW_INTSHORT_NSINT_PART = 6,
  CMO_PW_INTSHORT_NSINT_XXLOSS = 7,
  CMO_PW_INTSHORT_NSINT_SSRA = 8,
  CMO_PW_INTSHORT_NSINT = 9,
  CMO_PW_PRINCSHORT_LOSS = 10,
  CMO_PW_ALLOCSHORT = 11,
  CMO_PW_ENTIRETY = 12,
  CMO_PW_NSINTSHORT = 13,
  CMO_PW_WRITEDOWN = 14,
  CMO_PW_PREPAYPENALTY = 15,
  CMO_PW_NEGAM = 16,
  CMO_PW_COUPONCAP_SHORT = 17,
  CMO_PW_WRITEUP_PRINCSHORT_LOSS = 18,
  CMO_PW_WRITEUP = 19,
  CMO_PW_MORE_INTEREST = 20,
  CMO_PW_DEFERINT = 21,
  CMO_PW_WDBALINT_SHORT = 22,
  CMO_PW_WDBALINT = 23,
  CMO_PW_INTSHORT_COMPOUND = 24,
  CMO_PW_INTSHORT = 25,
  CMO_PW_NOTIONAL_BALANCE = 26,
  CMO_PW_UNPIK_BALANCE = 27,
  CMO_PW_WDBAL_ENTIRETY = 28,
};

// SHORTFALL_PAYBACK settings of a class per shortfall kind (class_shortfalls_payback).
enum : uint8_t {
  CMO_PAYBACK_UNSET = 0,
  CMO_PAYBACK_TRUE = 1,
  CMO_PAYBACK_FALSE = 2,
  CMO_PAYBACK_PORTION = 3,
  CMO_PAYBACK_AS_INTEREST = 4,
};
// SHORTFALL_EARN_INT settings (class_shortfalls_earn_int).
enum : uint8_t {
  CMO_EARNINT_UNSET = 0,
  CMO_EARNINT_TRUE = 1,
  CMO_EARNINT_FALSE = 2,
  CMO_EARNINT_NO_ACCUM = 3,
  CMO_EARNINT_AS_BALANCE = 4,
};

// The messages (texts and formats).
extern const char CMO_MSG_BLOCK_BAD_PAYWHAT[];  // "GET_BLOCK_EXPECT_PMT: bad paywhat keyword"
extern const char CMO_MSG_CLASS_BAD_PAYWHAT[];  // "GET_CLASS_EXPECT_PMT: bad paywhat keyword"
extern const char CMO_MSG_REDUCE_BAD_PAYWHAT[]; // "REDUCE_CLASS_EXPECT_PMT: bad paywhat keyword"
extern const char CMO_MSG_PAYBACK_UNKNOWN[];    // "class_shortfalls_payback unknown for class %s"
extern const char CMO_MSG_MEMBERS_NOT_BLOCKS[]; // "GET_CLASS_EXPECT_PMT: %s of class %s ..."

// 0 when the total is below 5e-5, 1 when the part is at least the total, else part / total.
double calc_prorata_frac(double total, double part);

// 1 when the current period is one of the block's interest-pay periods: the payment-rule
// periods for a block paying at payment-rule dates; else a period on the current stage's pay
// frequency, a period whose INTPAY_WHEN holds, a period from the pay-every-period date on, the
// termination period, or the optional-redemption period with bit value 1 of its flags.
int32_t cm_block_is_due(cmop deal, blkp block);

// The carried shortfall of the kind that the block's class pays back (TRUE, PORTION or
// AS_INTEREST) and that a block not paid down expects; else 0 (also for a block that is not due
// under ENFORCE).
double get_block_expect_shortfall(cmop deal, blkp block, int32_t kind);

// What the block expects of a payment of the pay-what kind (never below 0). `pay` is the PAY
// clause or NULL: its INCLUDING_PAIDDOWN lets a paid-down block expect a writeup. A kind without
// a block expectation is the fatal "GET_BLOCK_EXPECT_PMT: bad paywhat keyword" (0 when it comes
// back), except under ENFORCE for a block that is not due, which expects 0 of every kind.
double get_block_expect_pmt_prp(cmop deal, blkp block, int32_t paywhat, const prp *pay);

// The class's carried shortfall of the kind by its SHORTFALL_PAYBACK: TRUE, PORTION and
// AS_INTEREST the carried amount (under ENFORCE less what its blocks that are not due would
// expect), FALSE 0; an unset setting is the fatal "class_shortfalls_payback unknown for class %s".
double get_class_expect_shortfall(cmop deal, classp c, int32_t kind);

// What the class expects of a payment of the pay-what kind (never below 0). A kind without a
// class expectation is the fatal "GET_CLASS_EXPECT_PMT: bad paywhat keyword" (0 when it comes
// back). The WRITEUP sums and the ENFORCE corrections add up the class's member blocks; a class
// whose members are classes is refused for them with
// "GET_CLASS_EXPECT_PMT: %s of class %s needs a class whose members are blocks".
double get_class_expect_pmt_prp(cmop deal, classp c, int32_t paywhat, const prp *pay);

// Takes up to the amount off the class's carried shortfall of the kind when the class pays it
// back (TRUE, PORTION, AS_INTEREST) and returns what it did not take; with FALSE or unset the
// whole amount counts as taken (0).
double reduce_class_expect_shortfall(cmop deal, classp c, int32_t kind, double amount);

// Spreads the amount over the non-supported interest shortfall kinds 5..8 in proportion to
// what the class expects of each (all of it to kind 5 when they expect nothing); returns the sum
// of what the four did not take.
double reduce_class_expect_nsint_all_shortfall(cmop deal, classp c, double amount);

// Takes a payment of the pay-what kind off the class's expectations (allocations, balance,
// shortfalls). A kind that cannot be reduced is the fatal
// "REDUCE_CLASS_EXPECT_PMT: bad paywhat keyword" (nothing changes when it comes back).
void reduce_class_expect_pmt(cmop deal, classp c, int32_t paywhat, double amount);
