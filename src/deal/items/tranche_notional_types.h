// The codes of a tranche's notional type (`t_notional_type`), which the links after the last
// record set and the posting and the tranche requests read.
#pragma once

#include <cstdint>

constexpr int8_t CMO_TR_NOTIONAL_NONE = 0;   // no block notional
constexpr int8_t CMO_TR_NOTIONAL_PART = 1;   // principal and notional blocks
constexpr int8_t CMO_TR_NOTIONAL_WHOLE = 2;  // every block notional
constexpr int8_t CMO_TR_NOTIONAL_UNSET = 99; // before the links
