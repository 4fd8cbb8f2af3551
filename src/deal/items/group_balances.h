// Collateral balances of a group: its original balance and its balance at market value.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The group's original collateral balance: its override when one is set, else gp_orig_bal. An
// unknown group raises the group error and gives 0.
double cm_coll_orig_bal(cmop deal, int32_t groupno);

// Flag bits of cm_coll_bal_market_value: the market-value methods 1, 2 and 4.
enum : int32_t {
  CMO_MV_METHOD1 = 256,
  CMO_MV_METHOD2 = 512,
  CMO_MV_METHOD4 = 1024,
};
// The group's collateral balance at market value by the first method the flags select (in the
// order 1, 2, 4), with the four doubles of `out` filled. Without a method bit the value and the
// four doubles are 0. The market values of the collateral are not built yet: a selected method
// raises "Collateral market value method <n> is not supported yet". An unknown group raises the
// group error. The two trailing arguments are not read.
double cm_coll_bal_market_value(cmop deal, int32_t groupno, int32_t flags, double out[4],
                                int32_t unused1 = 0, int32_t unused2 = 0);
