// The deal's excess capacity, as its standardized variables give it: ORIG_EXCESS_CAPACITY for
// the original value, a variable of the EXCESS_CAPACITY type (an INFO or GROUP_INFO type of the
// standardized-type table) for the current one.
#pragma once

#include <cstdint>

struct cmo;

// Modes of cm_get_excess_capacity.
constexpr int32_t CMO_EXCESS_CAPACITY_ORIG = 1;
constexpr int32_t CMO_EXCESS_CAPACITY_CURRENT = 4;

// The excess capacity of the mode, 0 when the deal defines none. The original mode takes the
// first standardized variable of type ORIG_EXCESS_CAPACITY (or a GROUP_INFO variable of that
// type name), other modes the first INFO or GROUP_INFO variable of type name EXCESS_CAPACITY.
// A variable with a formula gives the formula's value in a payment-rule period or before the
// collateral's first period, else its stored value.
double cm_get_excess_capacity(cmo *deal, int32_t mode);
