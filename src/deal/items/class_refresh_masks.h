// The bits of the class-tree refresh mask (payment/support/class_tree_refresh.h), and the masks
// the parse driver and the post-parse set-up pass, for the callers below the payment layer.
#pragma once

#include <cstdint>

enum : int32_t {
  CMO_REFRESH_ORIG = 1,           // original balance and original support balances
  CMO_REFRESH_CUR = 2,            // current and previous balances, current support balances
  CMO_REFRESH_WRITEDOWN = 4,      // accumulated writedowns
  CMO_REFRESH_PERIOD = 8,         // clears the per-period work fields
  CMO_REFRESH_ALLOC = 16,         // collateral allocations of classes with subclasses
  CMO_REFRESH_SHORTFALL = 32,     // shortfall amounts by kind (ALLOCATION excepted)
  CMO_REFRESH_INTCHECK = 64,      // bond interest and NO_SUPPORT_BALANCE balance
  CMO_REFRESH_SAVE_SUPPORT = 128, // saves the support balance; pseudo classes' SUPPORT_BASIS
};

// The end of the parse driver: original and current amounts.
constexpr int32_t CMO_REFRESH_PARSE_END = CMO_REFRESH_ORIG | CMO_REFRESH_CUR;
// The post-parse deal set-up (139): also clears the period fields and saves the support balance.
constexpr int32_t CMO_REFRESH_POST_PARSE =
    CMO_REFRESH_ORIG | CMO_REFRESH_CUR | CMO_REFRESH_PERIOD | CMO_REFRESH_SAVE_SUPPORT;
