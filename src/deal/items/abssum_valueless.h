// Valueless ABS summary records: with the settings option that keeps them, a deal carries a
// record of an info type for every item the type applies to, made without a value where the
// deal file gives none, so that a caller sees every applicable type and item.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The footnote code of a record made without a value.
constexpr int32_t CMO_ABSI_VALUELESS_FOOTNOTE = -2;

// Makes sure the deal has a record of `type` for every item of the type's kind (the kind from
// the identifier table of `env`), creating the missing ones without a value: the deal level
// (except for credits, classes and triggers) and then each real tranche, existing group 1 and
// up, credit enhancement, ground class (not pseudo, no member classes) or trigger. Index and
// expense types get none.
void cm_add_all_valueless_absi_for_abstype(cmoenv *env, cmop deal, int32_t type);
